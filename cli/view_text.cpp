#include "cli/view_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr std::int64_t LargestSide = 1000000;

// The whole of Text as a finite double, in any locale.
std::optional<double> ReadDouble(std::string_view Text) {
  double value = 0;
  const auto [end, fault] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || fault != std::errc() || end != Text.data() + Text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The whole of Text as a decimal integer from First to Last.
std::optional<std::int64_t> ReadWhole(std::string_view Text, std::int64_t First,
                                      std::int64_t Last) {
  std::int64_t value = 0;
  const auto [end, fault] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || fault != std::errc() || end != Text.data() + Text.size() || value < First ||
      value > Last) {
    return std::nullopt;
  }
  return value;
}

// "A<Separator>B" as two whole numbers, A from FirstA and B from FirstB, both up to Last.
std::optional<std::pair<std::int64_t, std::int64_t>> ReadPair(std::string_view Text, char Separator,
                                                              std::int64_t FirstA,
                                                              std::int64_t FirstB,
                                                              std::int64_t Last) {
  const std::size_t at = Text.find(Separator);
  if (at == std::string_view::npos) return std::nullopt;
  const auto a = ReadWhole(Text.substr(0, at), FirstA, Last);
  const auto b = ReadWhole(Text.substr(at + 1), FirstB, Last);
  if (!a || !b) return std::nullopt;
  return std::pair(*a, *b);
}
}  // namespace

std::string ShortestNumber(double Value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, Value).ptr;
  return std::string(text, end);
}

bool SameWholePicture(const TView& A, const TView& B) {
  return std::bit_cast<std::uint64_t>(A.Region.X) == std::bit_cast<std::uint64_t>(B.Region.X) &&
         std::bit_cast<std::uint64_t>(A.Region.Y) == std::bit_cast<std::uint64_t>(B.Region.Y) &&
         std::bit_cast<std::uint64_t>(A.Region.Size) ==
             std::bit_cast<std::uint64_t>(B.Region.Size) &&
         A.Limit == B.Limit && A.Width == B.Width && A.Height == B.Height;
}

std::string FormatView(const TView& View) {
  std::string text = "x=" + ShortestNumber(View.Region.X) + " y=" + ShortestNumber(View.Region.Y) +
                     " side=" + ShortestNumber(View.Region.Size) +
                     " limit=" + std::to_string(View.Limit) +
                     " size=" + std::to_string(View.Width) + "x" + std::to_string(View.Height);
  if (View.Part) {
    text += " part=" + std::to_string(View.Part->Index) + "/" + std::to_string(View.Part->Count);
  }
  return text;
}

std::optional<TView> ParseView(std::string_view Text) {
  TView view;
  std::vector<std::string_view> seen;
  while (!Text.empty()) {
    const std::size_t space = Text.find(' ');
    const std::string_view field = Text.substr(0, space);
    Text = space == std::string_view::npos ? std::string_view() : Text.substr(space + 1);
    // A space must separate two fields: none at the end, nor two together.
    if (space != std::string_view::npos && Text.empty()) return std::nullopt;
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    for (const std::string_view earlier : seen) {
      if (earlier == key) return std::nullopt;
    }
    seen.push_back(key);
    if (key == "x" || key == "y" || key == "side") {
      const std::optional<double> number = ReadDouble(value);
      if (!number) return std::nullopt;
      (key == "x" ? view.Region.X : key == "y" ? view.Region.Y : view.Region.Size) = *number;
    } else if (key == "limit") {
      const auto limit = ReadWhole(value, INT32_MIN, INT32_MAX);
      if (!limit) return std::nullopt;
      view.Limit = std::int32_t(*limit);
    } else if (key == "size") {
      const auto size = ReadPair(value, 'x', 1, 1, LargestSide);
      if (!size) return std::nullopt;
      view.Width = std::int32_t(size->first);
      view.Height = std::int32_t(size->second);
    } else if (key == "part") {
      const auto part = ReadPair(value, '/', 0, 1, LargestSide);
      if (!part || part->first >= part->second) return std::nullopt;
      view.Part = TPart{std::int32_t(part->first), std::int32_t(part->second)};
    } else {
      return std::nullopt;
    }
  }
  const std::size_t required = view.Part ? 6 : 5;
  if (seen.size() != required || !(view.Region.Size > 0)) return std::nullopt;
  if (view.Part && view.Part->Count > view.Height) return std::nullopt;
  return view;
}

TRowRange PartRows(std::int32_t Height, const TPart& Part) {
  const auto boundary = [&](std::int64_t K) { return std::int32_t(K * Height / Part.Count); };
  const std::int32_t first = boundary(Part.Index);
  return {first, boundary(std::int64_t{Part.Index} + 1) - first};
}
