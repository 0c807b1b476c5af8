// The escape-time iteration of one point written over the number type: the core runs it in
// Extended, and the tests and benchmarks run it in both the x87 and the software type to compare
// the two; the pass itself is EscapeStep.
#pragma once

#include <cstdint>

#include "core/escape_step.h"

template <class T>
struct TOrbitEnd {
  std::int32_t Count;  // passes run
  bool Escaped;        // whether the escape test fired
  T Zr;                // the last z computed
  T Zi;
};

// Runs z <- z^2 + c from z = 0 for at most IterLimit passes in the arithmetic of T.
template <class T>
TOrbitEnd<T> EscapeOrbit(double PointX, double PointY, std::int32_t IterLimit) {
  const TEscapeInput<T> cr = PointX;
  const TEscapeInput<T> ci = PointY;
  const TEscapeInput<T> bound = EscapeRadiusSquared;
  T zr = 0;
  T zi = 0;
  std::int32_t count = 0;
  bool escaped = false;
  while (!escaped && count < IterLimit) {
    // The pass that fires is counted.
    ++count;
    escaped = EscapeStep(zr, zi, cr, ci, bound);
  }
  return {count, escaped, zr, zi};
}
