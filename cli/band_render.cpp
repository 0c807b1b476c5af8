#include "cli/band_render.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/band_engine.h"

namespace {
// How long the caller waits for a band before it asks Progress again: well inside the tenth of a
// second in which Ctrl+C must take effect.
constexpr std::chrono::milliseconds PollInterval{10};

// Rows are gathered from a band's columns this many at a time: a run of a column lies in one or
// two cache lines, where gathering each row alone would visit every column once per row. But the
// rows gathered hold at most GatherPixels pixels (one row at least), so that in a very wide
// picture they do not take more memory than the bands themselves.
constexpr std::int32_t GatherRows = 16;
constexpr std::int64_t GatherPixels = std::int64_t{1} << 18;

std::int32_t GatheredRows(std::int32_t Width, const std::vector<TBand>& Bands) {
  std::int32_t tallest = 1;
  for (const TBand& band : Bands) tallest = std::max(tallest, band.Rows);
  // A band of one row is that row already: nothing to gather.
  if (tallest == 1) return 0;
  return std::int32_t(std::clamp<std::int64_t>(GatherPixels / std::max(Width, 1), 1,
                                               std::min(GatherRows, tallest)));
}

// Hands the rows of one band, stored column by column, to Writer in its order, gathering them
// GatheredRows at a time into Gathered.
void WriteBand(const TColourValue* Band, const TBand& Shape, std::int32_t Width,
               TPictureWriter& Writer, std::vector<TColourValue>& Gathered,
               std::int32_t GatheredRows) {
  if (Shape.Rows == 1) {
    Writer.AddRow(Band);
    return;
  }
  const bool bottomUp = Writer.BottomUp();
  for (std::int32_t done = 0; done < Shape.Rows; done += GatheredRows) {
    const std::int32_t count = std::min(GatheredRows, Shape.Rows - done);
    // The rows of this run, from the band's top row down or its bottom row up.
    const std::int32_t first = bottomUp ? Shape.Rows - done - count : done;
    for (std::int32_t c = 0; c < Width; ++c) {
      const TColourValue* column = Band + std::size_t(c) * std::size_t(Shape.Rows) + first;
      for (std::int32_t r = 0; r < count; ++r)
        Gathered[std::size_t(r) * std::size_t(Width) + std::size_t(c)] = column[r];
    }
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t r = bottomUp ? count - 1 - i : i;
      Writer.AddRow(Gathered.data() + std::size_t(r) * std::size_t(Width));
    }
  }
}
}  // namespace

bool RenderRows(const TRenderRequest& Request, const TRowRange& Rows, TPictureWriter& Writer,
                const TRenderProgress& Progress, std::shared_ptr<const TColumnPainter> Painter) {
  const std::vector<TBand> bands =
      SplitIntoBands(Rows.First, Rows.Count, Request.Width, Writer.BottomUp());
  TBandEngine engine(Request.Threads);
  if (Painter)
    engine.Start(std::move(Painter), Request.Width, Request.Height, bands);
  else
    engine.Start(Request.Region, Request.Limit, Request.Width, Request.Height, bands);
  const std::int32_t gatheredRows = GatheredRows(Request.Width, bands);
  std::vector<TColourValue> gathered(std::size_t(gatheredRows) * std::size_t(Request.Width));
  const auto rowsDone = [&] {
    return std::int32_t(engine.PixelsDone() / std::uint64_t(Request.Width));
  };
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // The progress is asked after every wait, whether it ended with a band or not: bands that
    // keep finishing within the interval must not put off a stop.
    for (;;) {
      const bool ready = engine.WaitForBand(i, PollInterval);
      if (!Progress(rowsDone())) {
        engine.Cancel();
        return false;
      }
      if (ready) break;
    }
    WriteBand(engine.Band(i), bands[i], Request.Width, Writer, gathered, gatheredRows);
    engine.ReleaseBand(i);
  }
  return Progress(Rows.Count);
}
