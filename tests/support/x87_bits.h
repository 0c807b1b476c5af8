// An 80-bit encoding as the x87 unit's long double and back, kept out of the compiler's reach so
// that the unit itself does the arithmetic, and written out for failure messages.
#pragma once

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/soft_float80.h"

// Keeps the compiler from evaluating a native operation on known operands itself, with its own
// idea of NaNs and rounding, instead of leaving it to the x87 unit.
template <class T>
T Opaque(T x) {
  asm volatile("" : "+m"(x));
  return x;
}

// "sign and exponent:significand" in hexadecimal, as the bits stand.
inline std::string Hex(TBits80 b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", b.SignExponent,
                static_cast<unsigned long long>(b.Significand));
  return text;
}

#if LDBL_MANT_DIG == 64
inline long double Native(TBits80 b) {
  long double x = 0;
  std::memcpy(&x, &b.Significand, sizeof b.Significand);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &b.SignExponent, sizeof b.SignExponent);
  return x;
}

inline TBits80 BitsOf(long double x) {
  TBits80 b{};
  std::memcpy(&b.Significand, &x, sizeof b.Significand);
  std::memcpy(&b.SignExponent, reinterpret_cast<char*>(&x) + 8, sizeof b.SignExponent);
  return b;
}
#endif
