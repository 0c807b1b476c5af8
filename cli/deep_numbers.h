// The numbers of a view that may be deep: X, Y and SIDE read by the plane's one reader within the
// bounds that a deep picture's exact numbers keep, whether the picture is deep, its precision, and
// whether its reference orbit fits in memory. Drawing it is left to core/deep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/view_text.h"
#include "core/plane_number.h"

// X, Y and SIDE read as ReadViewNumbers reads a picture's, except that a SIDE above 0 but too
// small for a double is kept (its text holds it; only a deep picture draws it), and that a text
// longer than MaxDeepDigits characters, or whose exponent ReadExactDecimal refuses, is refused.
// A refused text too long to quote is named by its length.
TViewNumbers ReadDeepViewNumbers(std::string_view X, std::string_view Y, std::string_view Side);

// Whether the picture of Numbers, Width by Height, is deep: a precision was asked for, SIDE rounds
// to 0 as a double, or today's mapping of the doubles gives two neighbouring columns or rows the
// same coordinate.
bool IsDeepView(const TViewNumbers& Numbers, std::int32_t Width, std::int32_t Height,
                bool PrecisionGiven);

// The deep view of Numbers at Given bits, or at DefaultPrecision when not given; the message
// naming --precision when that default passes MaxPrecision.
std::variant<TDeepNumbers, std::string> DeepNumbersOf(const TViewNumbers& Numbers,
                                                      std::int32_t Width, std::int32_t Height,
                                                      std::optional<std::int32_t> Given);

// The memory a deep picture's reference orbit may take: half of the physical memory, or of the
// address space the process may have when that is less.
std::uint64_t ReferenceMemory();

// Why the reference orbit of a picture at Limit does not fit in Memory bytes (ReferenceBytes);
// empty when it does.
std::optional<std::string> ReferenceFault(std::int32_t Limit, std::uint64_t Memory);
