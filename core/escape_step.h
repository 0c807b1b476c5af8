// One pass of the escape-time iteration, over the number type; how many passes run, and on how
// many points at once, is left to EscapeOrbit and the column kernel.
#pragma once

#include "core/soft_escape_pass.h"
#include "core/soft_float80.h"

// The escape test fires once |z|^2 reaches this.
inline constexpr double EscapeRadiusSquared = 4;

// Runs one pass of z <- z^2 + c on z = (Zr, Zi) in the arithmetic of T, each operation rounded
// once in the order written, and returns whether the escape test fires. The test looks at the z
// the pass started from, so the pass that fires has still computed the next z.
//
// The point and the bound are read through C, converted to T at each use: the core passes
// them as TEscapeInput<T> (below), and the column kernel for the x87 as volatile doubles, which
// keeps them in memory where the x87 unit can add and compare them directly instead of holding
// widened copies in its registers.
template <class T, class C>
inline bool EscapeStep(T& Zr, T& Zi, const C& Cr, const C& Ci, const C& Bound) {
  const T a = Zr * Zr;
  const T b = Zi * Zi;
  Zi = (Zr + Zr) * Zi + T(Ci);
  Zr = (a - b) + T(Cr);
  return a + b >= T(Bound);
}

// The software type runs the same operations as one fused pass (soft_escape_pass.h), which reads
// the point and the bound in a form prepared once per point.
OSTRILO_SOFT_INLINE bool EscapeStep(TSoftFloat80& Zr, TSoftFloat80& Zi, const TSoftPassInput& Cr,
                                    const TSoftPassInput& Ci, const TSoftPassInput& Bound) {
  return TSoftEscapePass::Run(Zr, Zi, Cr, Ci, Bound);
}

// Any other form of the point is prepared at every pass.
template <class C>
OSTRILO_SOFT_INLINE bool EscapeStep(TSoftFloat80& Zr, TSoftFloat80& Zi, const C& Cr, const C& Ci,
                                    const C& Bound) {
  return EscapeStep(Zr, Zi, TSoftPassInput(Cr), TSoftPassInput(Ci), TSoftPassInput(Bound));
}

// The form in which the passes over T best read the point and the bound: T itself, or the
// software type's prepared input.
template <class T>
struct TEscapeInputOf {
  using Type = T;
};
template <>
struct TEscapeInputOf<TSoftFloat80> {
  using Type = TSoftPassInput;
};
template <class T>
using TEscapeInput = typename TEscapeInputOf<T>::Type;
