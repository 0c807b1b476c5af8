/*
 * Reads decimal whole numbers. ReadCount returns either the number within its range or a message.
 * ReadPair splits the text at a separator, reads both sides with ReadCount, and drops the
 * messages.
 */
#include "cli/whole_numbers.h"

#include <charconv>
#include <system_error>

#include "core/quoted.h"

std::string NotBetween(std::string_view Text, std::int32_t First, std::int32_t Last) {
  return Quoted(Text) + " is not between " + std::to_string(First) + " and " + std::to_string(Last);
}

std::variant<std::int32_t, std::string> ReadCount(std::string_view Text, std::int32_t First,
                                                  std::int32_t Last) {
  long long value = 0;
  // The text is read into a long long, so a value that fits there but not in the range still gets
  // the "not between" message.
  const auto [end, fault] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  // A read that stops early, as with "12a" or " 5", is not a number. Digits too many for a long
  // long still count as a number and fail as out of range below.
  if (Text.empty() || end != Text.data() + Text.size() ||
      (fault != std::errc() && fault != std::errc::result_out_of_range)) {
    return Quoted(Text) + " is not a whole number";
  }
  if (fault == std::errc::result_out_of_range || value < First || value > Last)
    return NotBetween(Text, First, Last);
  return static_cast<std::int32_t>(value);
}

std::optional<std::pair<std::int32_t, std::int32_t>> ReadPair(std::string_view Text, char Separator,
                                                              TWholeRange A, TWholeRange B) {
  // The text is split at the first separator, so "1/2/3" leaves "2/3" for B, which ReadCount
  // rejects.
  const std::size_t at = Text.find(Separator);
  if (at == std::string_view::npos) return std::nullopt;
  const auto a = ReadCount(Text.substr(0, at), A.First, A.Last);
  const auto b = ReadCount(Text.substr(at + 1), B.First, B.Last);
  if (!std::holds_alternative<std::int32_t>(a) || !std::holds_alternative<std::int32_t>(b))
    return std::nullopt;
  return std::pair(std::get<std::int32_t>(a), std::get<std::int32_t>(b));
}
