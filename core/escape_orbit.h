// The escape-time iteration written over the number type: the core runs it in Extended, and the
// tests and benchmarks run it in both the x87 and the software type to compare the two.
#pragma once

#include <cstdint>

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
  const T cr = PointX;
  const T ci = PointY;
  const T escapeRadiusSquared = 4;
  T zr = 0;
  T zi = 0;
  std::int32_t count = 0;
  bool escaped = false;
  while (!escaped && count < IterLimit) {
    ++count;
    const T a = zr * zr;
    const T b = zi * zi;
    zi = (zr + zr) * zi + ci;
    zr = (a - b) + cr;
    // The test looks at the z this pass started from, after count was raised for the pass.
    if (a + b >= escapeRadiusSquared) escaped = true;
  }
  return {count, escaped, zr, zi};
}
