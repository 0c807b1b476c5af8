/*
 * Writes a TView as the one-line text a PNG file stores, reads such a text back, compares views,
 * and splits a picture's rows among part files. FormatView writes space-separated key=value
 * fields. ParseView rejects unknown or repeated keys and checks the field count before it reads x,
 * y and side. PartRows works from a height and a K/N that ParseView has already checked.
 */
#include "cli/view_text.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "cli/deep_numbers.h"
#include "cli/whole_numbers.h"
#include "core/deep/deep_view.h"
#include "core/plane_number.h"

bool SameWholePicture(const TView& A, const TView& B) {
  // Doubles are compared by their bits rather than with ==, so 0.0 and -0.0 count as different,
  // and a NaN counts as equal to itself.
  return std::bit_cast<std::uint64_t>(A.Region.X) == std::bit_cast<std::uint64_t>(B.Region.X) &&
         std::bit_cast<std::uint64_t>(A.Region.Y) == std::bit_cast<std::uint64_t>(B.Region.Y) &&
         std::bit_cast<std::uint64_t>(A.Region.Size) ==
             std::bit_cast<std::uint64_t>(B.Region.Size) &&
         A.Limit == B.Limit && A.Width == B.Width && A.Height == B.Height && A.Deep == B.Deep;
}

std::string FormatView(const TView& View) {
  std::string text;
  if (View.Deep) {
    // A deep view writes its given texts, not the doubles in Region, so digits beyond a double's
    // reach survive the round trip.
    text = "x=" + View.Deep->X + " y=" + View.Deep->Y + " side=" + View.Deep->Side;
  } else {
    text = "x=" + PlaneNumberText(View.Region.X) + " y=" + PlaneNumberText(View.Region.Y) +
           " side=" + PlaneNumberText(View.Region.Size);
  }
  text += " limit=" + std::to_string(View.Limit) + " size=" + std::to_string(View.Width) + "x" +
          std::to_string(View.Height);
  if (View.Deep) text += " precision=" + std::to_string(View.Deep->Precision);
  if (View.Part) {
    text += " part=" + std::to_string(View.Part->Index) + "/" + std::to_string(View.Part->Count);
  }
  return text;
}

std::optional<TView> ParseView(std::string_view Text) {
  TView view;
  std::string_view numbers[3];  // x, y and side
  std::optional<std::int32_t> precision;
  std::vector<std::string_view> seen;
  while (!Text.empty()) {
    const std::size_t space = Text.find(' ');
    const std::string_view field = Text.substr(0, space);
    Text = space == std::string_view::npos ? std::string_view() : Text.substr(space + 1);
    // A space must separate two fields: none at the end, nor two together.
    if (space != std::string_view::npos && Text.empty()) return std::nullopt;
    const std::size_t equals = field.find('=');
    // This also catches the empty field that two spaces together leave behind: "x=1  y=2" yields
    // the field "", which has no '='.
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    // A key seen before, in any order, makes the whole text invalid, even when the two values
    // agree.
    for (const std::string_view earlier : seen) {
      if (earlier == key) return std::nullopt;
    }
    seen.push_back(key);
    if (key == "x" || key == "y" || key == "side") {
      numbers[key == "x" ? 0 : key == "y" ? 1 : 2] = value;
    } else if (key == "limit") {
      const auto limit = ReadCount(value, INT32_MIN, INT32_MAX);
      if (!std::holds_alternative<std::int32_t>(limit)) return std::nullopt;
      view.Limit = std::get<std::int32_t>(limit);
    } else if (key == "size") {
      const auto size = ReadPair(value, 'x', {1, MaxPixels}, {1, MaxPixels});
      if (!size) return std::nullopt;
      view.Width = size->first;
      view.Height = size->second;
    } else if (key == "precision") {
      const auto bits = ReadCount(value, MinPrecision, MaxPrecision);
      if (!std::holds_alternative<std::int32_t>(bits)) return std::nullopt;
      precision = std::get<std::int32_t>(bits);
    } else if (key == "part") {
      const auto part = ReadPair(value, '/', {0, MaxPixels - 1}, {1, MaxPixels});
      if (!part || part->first >= part->second) return std::nullopt;
      view.Part = TPart{part->first, part->second};
    } else {
      return std::nullopt;
    }
  }
  // Each field has been checked as known and new, so counting them proves none is missing. The
  // five always needed are x, y, side, limit and size, and part= or precision= adds one each. A
  // missing x would otherwise leave numbers[0] empty.
  const std::size_t required = 5 + (view.Part ? 1 : 0) + (precision ? 1 : 0);
  if (seen.size() != required) return std::nullopt;
  // Only precision= decides which reader parses the three numbers.
  const TViewNumbers region =
      precision ? ReadDeepViewNumbers(numbers[0], numbers[1], numbers[2])
                : ReadViewNumbers(numbers[0], numbers[1], numbers[2], TViewUse::Picture);
  if (!region.Fault.empty()) return std::nullopt;
  view.Region = region.Region();
  if (precision) {
    view.Deep = TDeepNumbers{std::string(numbers[0]), std::string(numbers[1]),
                             std::string(numbers[2]), *precision};
  }
  // This runs after the loop because size= may follow part=. With N at or below Height, every part
  // gets at least one row. With Height 3 and N 4, part 0 would get rows 0 to -1.
  if (view.Part && view.Part->Count > view.Height) return std::nullopt;
  return view;
}

TRowRange PartRows(std::int32_t Height, const TPart& Part) {
  // K * Height is computed in 64 bits because it can reach 10^12. With Height 10 and N 4, the
  // boundaries are 0, 2, 5, 7 and 10, which gives parts of 2, 3, 2 and 3 rows.
  const auto boundary = [&](std::int64_t K) { return std::int32_t(K * Height / Part.Count); };
  const std::int32_t first = boundary(Part.Index);
  return {first, boundary(std::int64_t{Part.Index} + 1) - first};
}
