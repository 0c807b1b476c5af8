// The bound that lets a double-precision orbit stand in for the double-extended one: how far the
// two can have drifted apart after each pass, and when the escape test is decided the same in
// both; running the shadow is left to shadow_kernel.h.
#pragma once

#include <cmath>

// What is proved. Let c = (cr, ci) be a point (two doubles), w_n the orbit that the iteration
// computes in double-extended (the pass of escape_step.h, each operation rounded once to a 64-bit
// significand), and v_n the orbit of the same operations in the same order in double (53-bit
// significand), both from w_0 = v_0 = 0. The shadow carries E_n with |w_n - v_n| <= E_n, E_0 = 0.
// Pass n + 1 tests the state n: with S_n = fl(fl(vr^2) + fl(vi^2)) its double sum, the shadow
// decides that the double-extended test does not fire when S_n < fl(4 - E_(n+1)), and that it
// fires when fl(S_n - 4) > E_(n+1). A pass it cannot decide ends the shadow, and the point is
// iterated again in double-extended from pass 0. So a point the shadow decides has the colour
// the double-extended loop gives it: every pass up to its end was decided the same.
//
// The rounding model. Round to nearest in both formats, unit roundoff u_e = 2^-64 and
// u_d = 2^-53: every operation returns (x o y)(1 + t) + s with |t| <= u, and s = 0 unless the
// result is subnormal, then |s| <= 2^-16446 (double-extended) or 2^-1075 (double). Doubles
// convert to double-extended exactly. The orbits' operations are never fused (-ffp-contract=off)
// nor reordered (no fast-math), in the vector units as in the scalar ones; the bound's own
// arithmetic may fuse a multiply and an add, which only rounds less.
//
// One pass, f(z) = z^2 + c. As pass_rounding.h shows for either format, the computed next state
// of z lies within 8u (|z|^2 + |cr| + |ci|) + (underflow) of f(z): at most 2^-1000 of underflow
// in double-extended (PassRounding), six times 2^-1075 in double. With M >= |v_n| and
// G = M + E_n >= |w_n|, and |f(w) - f(v)| = |w - v| |w + v| <= E_n (2M + E_n),
//   |w_(n+1) - v_(n+1)| <= E_n (M + G) + 8 (u_e + u_d) (G^2 + |cr| + |ci|) + 2^-999.
// This is the disk-image bound of interior_trap.cpp and cycle_trap.h (a disk of radius E around
// v maps into one of radius 2|v| E + E^2 plus the rounding, around the next centre) with the
// centre's own miss, the double pass's rounding, added.
//
// The escape test. a + b is rounded three times in each format, so |s - |z|^2| <= 2.01 u |z|^2
// plus 2^-1073 of underflow; and ||w|^2 - |v|^2| <= (|w| + |v|) |w - v| <= (M + G) E_n. The
// double-extended sum s_w and the double sum S_n thus differ by at most
//   D_n = E_n (M + G) + 2.01 (u_e + u_d) G^2 + 2^-1072,
// which the bound on E_(n+1) above exceeds: one number serves both. Rounding is monotone, and S_n
// and E_(n+1) are doubles: were S_n >= 4 - E_(n+1), then fl(4 - E_(n+1)) <= S_n; so
// S_n < fl(4 - E_(n+1)) gives s_w <= S_n + D_n < 4. Likewise fl(S_n - 4) > E_(n+1) gives
// S_n - 4 > E_(n+1), and s_w >= S_n - D_n > 4.
//
// |v| without a square root's doubt. |v|^2 <= S_n (1 + 3u_d) + 2^-1073 from S_n's own three
// roundings. Where the shadow takes Q = fl(sqrt(S_n)), correctly rounded (IEEE square root, in
// every vector unit it runs on), |v| <= Q (1 + 3u_d) + 2^-536. Where the vector unit's double
// root is slow (AVX2, AVX-512), it takes R = fl_f(sqrt(fl_f(S_n))) in float (u_f = 2^-24, the
// conversions and the root correctly rounded, subnormal floats losing at most 2^-150): then
// sqrt(S_n) <= R (1 - u_f)^-1.5 + 2^-74, and |v| <= R (1 + 2^-23) + 2^-73. Either root is
// widened below, by constants for each: TwiceRaise and TwiceFloor for Q, TwiceRaiseFloat =
// 2 + 2^-21 and TwiceFloorFloat = 2^-70 for R, which cover that floor and factor as those for Q
// cover theirs. The float root costs a relative 2^-22 more in the bound per pass, 0.5 % over
// 20 000 passes.
//
// The bound's own arithmetic. Write M = Q (1 + 3u_d) + 2^-536 >= |v_n|, U = 8 (u_e + u_d),
// C = |cr| + |ci| + PointFloor and Sp = Spare = 1 + 2^-40. Since G^2 <= 2M^2 + 2E^2, the bound
// above is at most B = E (E + 2M) + 2U E^2 + 2U M^2 + U C, every term non-negative, with U C
// > 2^-990 covering the 2^-999 of underflow (PointFloor = 2^-940). The shadow computes
//   M2 = fl(Q TwiceRaise + TwiceFloor)                          >= 2M Sp   (or from R, likewise)
//   E_(n+1) = fl(E fl(E Sp + M2) + fl(fl(E E) TwiceUnits + fl(M2 fl(M2 HalfUnits) + PointUnits)))
// with TwiceRaise = 2 + 2^-38, TwiceFloor = 2^-528, HalfUnits = 2^-51 + 2^-60 >= U Sp / 2,
// TwiceUnits = 2^-49 + 2^-58 >= 2U Sp and PointUnits = fl(fl(fl(|cr| + |ci|) + PointFloor)
// TwiceUnits) >= U C Sp. Each of these constants exceeds what it stands for by far more than the
// roundings along its path take away: M2 >= 2M Sp holds after its two roundings, and
// M2^2 HalfUnits >= 2U M^2 Sp. Every term of B thus appears multiplied by at least Sp and then
// rounded down at most five times, by a relative u_d each (a fused MulAdd rounds once, an
// unfused one twice, both counted), and products that underflow lose at most 2^-1072 in all:
// E_(n+1) >= B Sp (1 - u_d)^5 - 2^-1072 >= B, as Sp (1 - u_d)^5 >= 1 + 2^-41 and B > 2^-990.
//
// Failure is safe. Every decision needs a comparison to hold; an infinite or NaN bound (which a
// finite orbit cannot produce, but the argument does not rely on that) leaves the pass undecided.
//
// Black points. The orbit w_n lies in the disk of radius E_n around v_n. Where that whole disk
// lies inside a proven trap disk or a proven chain of disks (interior_trap.h, cycle_trap.h, each
// given the disk's radius as its Slack), every later exact state stays inside them and never
// fires the test, and every test up to pass n was decided: the point is black at every limit.
// A shadow that merely repeats itself proves nothing of w; it only points a chain to its cycle.
namespace shadow_bound {

inline constexpr double ExtendedUnit = 0x1p-64;
inline constexpr double DoubleUnit = 0x1p-53;
// 8 (u_e + u_d), the rounding of one pass in both formats per unit of |z|^2 + |c|.
inline constexpr double PassUnits = 8 * (ExtendedUnit + DoubleUnit);
inline constexpr double Spare = 1 + 0x1p-40;
inline constexpr double TwiceRaise = 2 + 0x1p-38;
inline constexpr double TwiceFloor = 0x1p-528;
inline constexpr double TwiceRaiseFloat = 2 + 0x1p-21;
inline constexpr double TwiceFloorFloat = 0x1p-70;
inline constexpr double HalfUnits = 0x1p-51 + 0x1p-60;
inline constexpr double TwiceUnits = 0x1p-49 + 0x1p-58;
inline constexpr double PointFloor = 0x1p-940;
inline constexpr double EscapeBound = 4;
static_assert(HalfUnits >= PassUnits * Spare / 2 && TwiceUnits >= 2 * PassUnits * Spare);

// The term of a point's bound that does not change from pass to pass.
inline double PointUnits(double Cr, double Ci) {
  return (std::fabs(Cr) + std::fabs(Ci) + PointFloor) * TwiceUnits;
}

// a * b + c for the scalar formulas, rounded twice: nothing here is fused.
inline double MulAdd(double A, double B, double C) {
  return A * B + C;
}

// The formulas, over double here and over each vector target's vectors in shadow_kernel.cpp.
#include "core/shadow_step-inl.h"

inline TShadowStep<double> ScalarStep() {
  return {TwiceRaise, TwiceFloor, Spare, HalfUnits, TwiceUnits, EscapeBound};
}

// True when a pass whose double sum is S, ENext being E_(n+1), certainly fires the test in
// double-extended; NoEscapeBelow tells when it certainly does not.
inline bool Fires(double S, double ENext) {
  return S - EscapeBound > ENext;
}

}  // namespace shadow_bound
