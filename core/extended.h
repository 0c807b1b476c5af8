// The double-extended number type (64-bit significand, 15-bit exponent, round to nearest) in
// which the iteration and the pixel-to-plane mapping compute; it leaves the rules to its users.
#pragma once

#include <cfloat>

// The colours of many pixels depend on the last bit of this arithmetic, so a long double of any
// other width would draw a different picture.
static_assert(LDBL_MANT_DIG == 64,
              "Ostrilo needs a long double with a 64-bit significand (the x87 double-extended "
              "format); this compiler's long double has a different width");

using Extended = long double;
