#include "cli/part_join.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "cli/arguments.h"
#include "cli/picture_palette.h"
#include "cli/png_guard.h"
#include "cli/png_reader.h"
#include "cli/whole_numbers.h"
#include "core/quoted.h"

namespace {
// A part that a BMP file needs bottom row first is read again for each run of this many bytes of
// its rows, from its bottom up, so that memory stays bounded whatever the part's size.
constexpr std::size_t RunBytes = std::size_t{64} << 20;

std::string PartText(const TPart& Part) {
  return std::to_string(Part.Index) + "/" + std::to_string(Part.Count);
}

// Opens Part, turning libpng's and the system's complaints into a TJoinError.
std::unique_ptr<TPngReader> Open(const std::string& Part) {
  try {
    return std::make_unique<TPngReader>(Part);
  } catch (const TPngError& Error) {
    throw TJoinError(Quoted(Part) + ": " + Error.what());
  }
}

// The part's view, once it is known to be a part file whose pixels are what the view names.
TView ReadPartView(const std::string& Part) {
  const std::unique_ptr<TPngReader> reader = Open(Part);
  const std::optional<std::string> text = reader->Text(ViewKeyword);
  const std::optional<TView> view = text ? ParseView(*text) : std::nullopt;
  if (!view || !view->Part) throw TJoinError(Quoted(Part) + ": not a part file of a render");
  // --render takes no limit below 1 (nor, as a view's limit is read, one above MaxLimit), so a
  // part that names one is not of a render of ours: it is refused in --limit's words.
  if (view->Limit < 1)
    throw TJoinError(Quoted(Part) + ": its limit " +
                     NotBetween(std::to_string(view->Limit), 1, MaxLimit));
  const TRowRange rows = PartRows(view->Height, *view->Part);
  if (!reader->IndexedBytes() || reader->Width() != std::uint32_t(view->Width) ||
      reader->Height() != std::uint32_t(rows.Count) ||
      reader->Palette() != PicturePalette().Colours()) {
    throw TJoinError(Quoted(Part) + ": damaged: its pixels are not those of part " +
                     PartText(*view->Part) + " of " + std::to_string(view->Width) + " x " +
                     std::to_string(view->Height));
  }
  return *view;
}

// Reads a part's rows in order, as palette colours.
class TPartRows {
 public:
  TPartRows(const std::string& Part, std::int32_t Width)
      : Part_(Part), Reader_(Open(Part)), Indices_(std::size_t(Width)) {}

  void Read(TColourValue* Colours) {
    try {
      Reader_->ReadRow(Indices_.data());
    } catch (const TPngError& Error) {
      throw TJoinError(Quoted(Part_) + ": damaged: " + Error.what());
    }
    const std::vector<TColourValue>& palette = PicturePalette().Colours();
    for (std::size_t x = 0; x < Indices_.size(); ++x) {
      if (Indices_[x] >= palette.size())
        throw TJoinError(Quoted(Part_) + ": damaged: a pixel outside the palette");
      Colours[x] = palette[Indices_[x]];
    }
  }

  // After the last row: the rest of the file must be whole too.
  void Finish() {
    try {
      Reader_->Finish();
    } catch (const TPngError& Error) {
      throw TJoinError(Quoted(Part_) + ": damaged: " + Error.what());
    }
  }

 private:
  const std::string& Part_;
  std::unique_ptr<TPngReader> Reader_;
  std::vector<std::uint8_t> Indices_;
};
}  // namespace

TJoinPlan PlanJoin(const std::vector<std::string>& Parts) {
  TJoinPlan plan;
  std::optional<TView> first;
  std::vector<const std::string*> byIndex;
  for (const std::string& part : Parts) {
    const TView view = ReadPartView(part);
    if (!first) {
      first = view;
      byIndex.assign(std::size_t(view.Part->Count), nullptr);
    } else if (!SameWholePicture(view, *first) || view.Part->Count != first->Part->Count) {
      throw TJoinError(Quoted(part) + ": part of another render than " + Quoted(Parts.front()));
    }
    const std::string*& slot = byIndex[std::size_t(view.Part->Index)];
    if (slot != nullptr) {
      throw TJoinError(Quoted(part) + ": part " + PartText(*view.Part) + " again, as " +
                       Quoted(*slot) + " is");
    }
    slot = &part;
  }
  for (std::size_t k = 0; k < byIndex.size(); ++k) {
    if (byIndex[k] == nullptr) {
      throw TJoinError("part " + PartText({std::int32_t(k), first->Part->Count}) + " is missing");
    }
    plan.Parts.push_back(*byIndex[k]);
  }
  plan.Whole = *first;
  plan.Whole.Part.reset();
  return plan;
}

bool JoinParts(const TJoinPlan& Plan, TPictureWriter& Writer, const TJoinProgress& Progress) {
  const TView& whole = Plan.Whole;
  const std::int32_t parts = std::int32_t(Plan.Parts.size());
  const std::size_t width = std::size_t(whole.Width);
  std::int32_t written = 0;
  if (!Writer.BottomUp()) {
    std::vector<TColourValue> row(width);
    for (std::int32_t k = 0; k < parts; ++k) {
      TPartRows rows(Plan.Parts[std::size_t(k)], whole.Width);
      const std::int32_t count = PartRows(whole.Height, {k, parts}).Count;
      for (std::int32_t r = 0; r < count; ++r) {
        if (!Progress(written)) return false;
        rows.Read(row.data());
        Writer.AddRow(row.data());
        ++written;
      }
      rows.Finish();
    }
    return Progress(written);
  }
  // Bottom row first: the last part first, each read again for every run of rows from its bottom.
  const std::int32_t runRows =
      std::int32_t(std::max<std::size_t>(1, RunBytes / (width * sizeof(TColourValue))));
  std::vector<TColourValue> run;
  for (std::int32_t k = parts - 1; k >= 0; --k) {
    const std::int32_t count = PartRows(whole.Height, {k, parts}).Count;
    for (std::int32_t end = count; end > 0; end -= runRows) {
      const std::int32_t start = std::max(0, end - runRows);
      TPartRows rows(Plan.Parts[std::size_t(k)], whole.Width);
      run.resize(std::size_t(end - start) * width);
      for (std::int32_t r = 0; r < end; ++r)
        rows.Read(run.data() + std::size_t(std::max(r - start, 0)) * width);
      // The first run reads the whole part: the rest of its file is checked then.
      if (end == count) rows.Finish();
      for (std::int32_t r = end - 1; r >= start; --r) {
        if (!Progress(written)) return false;
        Writer.AddRow(run.data() + std::size_t(r - start) * width);
        ++written;
      }
    }
  }
  return Progress(written);
}
