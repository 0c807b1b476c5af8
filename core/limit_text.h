// The rules by which the iteration-limit text reads as a 32-bit signed integer, and the message
// for a text that breaks them; raising the error is left to the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Leading spaces, then decimal with an optional sign, or hexadecimal after "$", "x", "X", "0x"
// or "0X" (32 bits, two's complement); nothing may follow. Empty when the text breaks the rules.
std::optional<std::int32_t> ParseInteger(std::string_view Text);

// "'<Text>' is not a valid integer value"
std::string InvalidIntegerMessage(std::string_view Text);
