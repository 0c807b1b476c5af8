// Decimal texts read exactly, as rational numbers, for the views that doubles cannot hold.
#pragma once

#include <gmp.h>

#include <string_view>

// A decimal exponent beyond this, either way, is refused: a deep picture's precision stops far
// short of the digits it would take (MaxPrecision bits are about 30,103 decimal digits).
inline constexpr long MaxDecimalExponent = 1000000;

// Sets Out to the exact value of Text, a decimal number as ReadPlaneNumber's grammar takes it
// ("-0.75", "+1.5e-300", ".5", "5."). False, Out unchanged, for anything else, or when the
// exponent, counted from the first digit, lies beyond MaxDecimalExponent either way.
bool ReadExactDecimal(std::string_view Text, mpq_t Out);
