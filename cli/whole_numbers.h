// Whole numbers written in decimal, as the command line's options and a PNG file's view take
// them: one in a range, or two around a separator ("400x300", "1/4", "2-5").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// Why Text, a whole number, will not do: "'0' is not between 1 and 1000000".
std::string NotBetween(std::string_view Text, std::int32_t First, std::int32_t Last);

// A whole number from First to Last in decimal, or the message why not ("'0' is not between 1
// and 1000000"). No sign but "-", no blanks, nothing after the digits.
std::variant<std::int32_t, std::string> ReadCount(std::string_view Text, std::int32_t First,
                                                  std::int32_t Last);

struct TWholeRange {
  std::int32_t First;
  std::int32_t Last;
};

// "A<Separator>B", split at the first Separator, with A and B whole numbers in their ranges;
// empty unless both are.
std::optional<std::pair<std::int32_t, std::int32_t>> ReadPair(std::string_view Text, char Separator,
                                                              TWholeRange A, TWholeRange B);
