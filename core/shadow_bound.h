// The bound that lets a double-precision orbit stand in for the double-extended one: how far the
// two can have drifted apart after each pass, and when the escape test is decided the same in
// both; running the shadow is left to shadow_kernel.h.
#pragma once

#include <cmath>

// The argument counts every operation of the orbits rounded once, in the order written. Fast-math
// and its parts reorder, drop or assume away operations, and the compilers say so in these macros;
// contraction into fused multiply-adds they do not announce, so core/exact_fp_probe.cpp checks it.
#if defined(__FAST_MATH__) || __FINITE_MATH_ONLY__ || defined(__ASSOCIATIVE_MATH__) || \
    defined(__RECIPROCAL_MATH__)
#error "The shadow's bound holds only without fast-math: build with -fno-fast-math"
#endif

// What is proved. Let c = (cr, ci) be a point (two doubles), w_n the orbit that the iteration
// computes in double-extended (the pass of escape_step.h, each operation rounded once to a 64-bit
// significand), and v_n the orbit of the same operations in the same order in double (53-bit
// significand), both from w_0 = v_0 = 0. The shadow carries E_n with |w_n - v_n| <= E_n, E_0 = 0
// (E in the code, from pass to pass: a pass turns E_n into E_(n+1)).
// Pass n + 1 tests the state n: with S_n = fl(fl(vr^2) + fl(vi^2)) its double sum, the shadow
// decides that the double-extended test does not fire when S_n < fl(4 - E_(n+1)), and that it
// fires when fl(S_n - 4) exceeds the escape margin below. A pass it cannot decide ends the
// shadow, and the point is iterated again in double-extended from pass 0. So a point the shadow
// decides has the colour the double-extended loop gives it: every pass up to its end was decided
// the same.
//
// The rounding model. Round to nearest in both formats, unit roundoff u_e = 2^-64 and
// u_d = 2^-53: every operation returns (x o y)(1 + t) + s with |t| <= u, and s = 0 unless the
// result is subnormal, then |s| <= 2^-16446 (double-extended) or 2^-1075 (double). Doubles
// convert to double-extended exactly. The orbits' operations are never fused (-ffp-contract=off)
// nor reordered (no fast-math), in the vector units as in the scalar ones, and the build fails
// otherwise (above, and core/exact_fp_probe.cpp); the bound's own arithmetic may fuse a multiply
// and an add, which only rounds less.
//
// One pass, f(z) = z^2 + c. As pass_rounding.h shows for either format, the computed next state
// of z lies within 8u (|z|^2 + |cr| + |ci|) + (underflow) of f(z): at most 2^-1000 of underflow
// in double-extended (PassRounding), six times 2^-1075 in double. With M >= |v_n| and
// G = M + E_n >= |w_n|, and |f(w) - f(v)| = |w - v| |w + v| <= E_n (2M + E_n),
//   |w_(n+1) - v_(n+1)| <= E_n (2M + E_n) + U (G^2 + |cr| + |ci|) + 2^-999,   U = 8 (u_e + u_d).
// This is the disk lemma of pass_rounding.h (DiskImage): a disk of radius E around v maps into
// one around the next double state, whose own miss, the double pass's rounding, is added.
//
// The escape test. a + b is rounded three times in each format, so |s - |z|^2| <= 2.01 u |z|^2
// plus 2^-1073 of underflow; and ||w|^2 - |v|^2| <= (|w| + |v|) |w - v| <= (2M + E_n) E_n. The
// double-extended sum s_w and the double sum S_n thus differ by at most
//   D_n = E_n (2M + E_n) + 0.26 U G^2 + 2^-1072.
//
// While the shadow runs on. A pass that goes on has S_n < 4, so M^2 <= 4 (1 + 3u_d) + 2^-1073,
// and E_n < 4, since the pass before went on with S_(n-1) < fl(4 - E_n). Then G^2 <= 2M^2 + 2E_n^2
// <= 8.001 + 8 E_n, and both bounds above are at most
//   B_n = E_n (E_n + 2M + U) + U (8.001 + |cr| + |ci|) + 2^-999,
// which E_(n+1) exceeds (below). E_(n+1) is computed before S_n is compared; should S_n not lie
// below fl(4 - E_(n+1)), the pass does not go on, and E_(n+1) serves only the escape margin. As
// rounding is monotone and S_n and E_(n+1) are doubles, were S_n >= 4 - E_(n+1) then
// fl(4 - E_(n+1)) <= S_n; so S_n < fl(4 - E_(n+1)) gives S_n < 4, B_n bounds D_n, and
// s_w <= S_n + D_n < 4.
//
// The escape margin. A pass that ends with S_n >= 4 has D_n <= E_n (2M + E_n) + 0.52 U (M^2 + 16)
// + 2^-1072 <= E_(n+1) + U (S_n + 9), as E_(n+1) still exceeds E_n (E_n + 2M) with M taken from
// S_n whatever its size. The shadow computes that margin as fl(fl(E_(n+1) + fl(fl(S_n + 9)
// MarginUnits)) Spare), which rounding cannot bring below it; fl(S_n - 4) above the margin gives
// S_n - 4 > D_n by monotonicity again, and s_w >= S_n - D_n > 4.
//
// |v| without a square root's doubt. |v|^2 <= S_n (1 + 3u_d) + 2^-1073 from S_n's own three
// roundings. Where the shadow takes Q = fl(sqrt(S_n)), correctly rounded (IEEE square root, in
// every vector unit it runs on), |v| <= Q (1 + 3u_d) + 2^-536. Where the vector unit's double
// root is slow (AVX2, AVX-512), it takes R = fl_f(sqrt(fl_f(S_n))) in float (u_f = 2^-24, the
// conversions and the root correctly rounded, subnormal floats losing at most 2^-150): then
// sqrt(S_n) <= R (1 - u_f)^-1.5 + 2^-74, and |v| <= R (1 + 2^-23) + 2^-73. The float root costs a
// relative 2^-22 more in the bound per pass, 0.5 % over 20 000 passes.
//
// The bound's own arithmetic. With Sp = Spare = 1 + 2^-40 the shadow computes
//   M2 = fl(Root TwiceRaise + StretchFloor)                      >= (2M + U) Sp
//   E_(n+1) = fl(E_n fl(E_n Sp + M2) + ColumnUnits)
// where TwiceRaise = 2 + 2^-38 for Q and 2 + 2^-21 for R, StretchFloor = 2^-46, and ColumnUnits
// = fl(fl(fl(|cr| + max |ci|) + 8.001 + PointFloor) UnitsRaised) >= U Sp (8.001 + |cr| + |ci|
// + PointFloor), with UnitsRaised = 2^-50 + 2^-60 >= U Sp, the largest |ci| of the column's
// points, and PointFloor = 2^-940, whose U PointFloor > 2^-990 covers the 2^-999 of underflow.
// Each constant exceeds what it stands for by far more than the two roundings on its path take
// away (M2 >= (2M + U) Sp holds after them for either root, the floor covering the 2^-73 and U).
// Every term of B_n thus appears multiplied by at least Sp and then rounded down at most five
// times, by a relative u_d each (a fused MulAdd rounds once, an unfused one twice, both
// counted), and ColumnUnits > 2^-48 dwarfs the underflow of the products: E_(n+1) >= B_n Sp
// (1 - u_d)^5 - 2^-1072 >= B_n.
//
// Failure is safe. Every decision needs a comparison to hold; an infinite or NaN bound (which a
// finite orbit cannot produce, but the argument does not rely on that) leaves the pass undecided.
//
// Black points. The orbit w_n lies in the disk of radius E_n around v_n. Where that whole disk
// lies inside a proven trap disk or a proven chain of disks (interior_trap.h, cycle_trap.h, each
// given E_n as the radius of the ball it must hold), every later exact state stays inside them and
// never fires the test, and every test up to pass n was decided: the point is black at every limit.
// A shadow that merely repeats itself proves nothing of w; it only points a chain to its cycle.
namespace shadow_bound {

inline constexpr double ExtendedUnit = 0x1p-64;
inline constexpr double DoubleUnit = 0x1p-53;
// U = 8 (u_e + u_d), the rounding of one pass in both formats per unit of |z|^2 + |c|.
inline constexpr double PassUnits = 8 * (ExtendedUnit + DoubleUnit);
inline constexpr double Spare = 1 + 0x1p-40;
inline constexpr double TwiceRaise = 2 + 0x1p-38;
inline constexpr double TwiceRaiseFloat = 2 + 0x1p-21;
inline constexpr double StretchFloor = 0x1p-46;
inline constexpr double UnitsRaised = 0x1p-50 + 0x1p-60;
inline constexpr double MarginUnits = UnitsRaised;
inline constexpr double PointFloor = 0x1p-940;
inline constexpr double EscapeBound = 4;
static_assert(UnitsRaised >= PassUnits * Spare && StretchFloor >= 2 * PassUnits * Spare);

// The term of the bound that does not change from pass to pass, for the points of a column at
// Cr whose |ci| is at most CiMost.
inline double ColumnUnits(double Cr, double CiMost) {
  return (std::fabs(Cr) + CiMost + (8.001 + PointFloor)) * UnitsRaised;
}

// a * b + c for the scalar formulas, rounded twice: nothing here is fused.
inline double MulAdd(double A, double B, double C) {
  return A * B + C;
}

// True when a pass whose double sum is S certainly fires the test in double-extended, E being the
// bound E_(n+1) computed in that pass; TShadowStep::NoEscapeBelow tells when it certainly does not.
inline bool Fires(double S, double E) {
  return S - EscapeBound > (E + (S + 9) * MarginUnits) * Spare;
}

// The formulas, over double here and over each vector target's vectors in shadow_kernel.cpp.
#include "core/shadow_step-inl.h"

inline TShadowStep<double> ScalarStep() {
  return {TwiceRaise, StretchFloor, Spare, EscapeBound};
}

}  // namespace shadow_bound
