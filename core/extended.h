// The double-extended number type (64-bit significand, 15-bit exponent, round to nearest) in
// which the iteration and the pixel-to-plane mapping compute; it leaves the rules to its users.
#pragma once

#include <cfloat>

// The colours of many pixels depend on the last bit of this arithmetic. Where long double is the
// x87 double-extended format it is used as it is; elsewhere (ARM, or a compiler whose long double
// is a double) the software type rounds exactly as the x87 does, so every processor draws the
// same picture. OSTRILO_SOFT_FLOAT80 forces the software type, so that x86-64 can prove it.
#if LDBL_MANT_DIG == 64 && !defined(OSTRILO_SOFT_FLOAT80)
using Extended = long double;
inline constexpr bool ExtendedIsSoftware = false;
#else
#include "core/soft_float80.h"
using Extended = TSoftFloat80;
inline constexpr bool ExtendedIsSoftware = true;
#endif
