// The bound that lets a double-precision orbit stand in for the double-extended one: how far the
// two can have drifted apart after each pass, and when the escape test is decided the same in
// both; running the shadow is left to shadow_kernel.h.
#pragma once

#include <cmath>

// What is proved. Let c = (cr, ci) be a point (two doubles), w_n the orbit that the iteration
// computes in double-extended (the pass of escape_step.h, each operation rounded once to a 64-bit
// significand), and v_n the orbit of the same operations in the same order in double (53-bit
// significand), both from w_0 = v_0 = 0. The shadow carries E_n with |w_n - v_n| <= E_n, E_0 = 0,
// and decides the escape test of pass n + 1 (a + b >= 4 on the state n) from v alone when
//   | S_n - 4 | > E_(n+1),   S_n = fl(fl(vr^2) + fl(vi^2)) in double;
// the test fires in double-extended exactly when S_n >= 4. A pass it cannot decide ends the shadow
// and the point is iterated again in double-extended from pass 0. So a point the shadow decides
// has the colour the double-extended loop gives it: every pass up to its end was decided the same.
//
// The rounding model. Round to nearest in both formats, unit roundoff u_e = 2^-64 and
// u_d = 2^-53: every operation returns (x o y)(1 + t) + s with |t| <= u, and s = 0 unless the
// result is subnormal, then |s| <= 2^-16446 (double-extended) or 2^-1075 (double). Doubles
// convert to double-extended exactly. No operation is fused (-ffp-contract=off) and nothing is
// reordered (no fast-math), in the vector units as in the scalar ones.
//
// One pass, f(z) = z^2 + c. As pass_rounding.h shows for either format, the computed next state
// of z lies within 8u (|z|^2 + |cr| + |ci|) + (underflow) of f(z): at most 2^-1000 of underflow
// in double-extended (PassRounding), six times 2^-1075 in double. With M >= |v_n| and
// G = M + E_n >= |w_n|, and |f(w) - f(v)| = |w - v| |w + v| <= E_n (2M + E_n),
//   |w_(n+1) - v_(n+1)| <= E_n (M + G) + 8 (u_e + u_d) (G^2 + |cr| + |ci|) + 2^-999.
// This is the disk-image bound of interior_trap.cpp and cycle_trap.h (a disk of radius E around
// v maps into one of radius 2|v| E + E^2 plus both roundings around the next centre) with the
// centre's own miss, the double pass's rounding, added.
//
// The escape test. a + b is rounded three times in each format, so |s - |z|^2| <= 2.01 u |z|^2
// plus 2^-1073 of underflow; and ||w|^2 - |v|^2| <= (|w| + |v|) |w - v| <= (M + G) E_n. The
// double-extended sum s_w and the double sum S_n thus differ by at most
//   E_n (M + G) + 2.01 (u_e + u_d) G^2 + 2^-1072,
// which the bound on E_(n+1) above exceeds: one number serves both. When |S_n - 4| exceeds it,
// s_w lies on the same side of 4 as S_n.
//
// |v| without a square root's doubt. Q = fl(sqrt(S_n)) is correctly rounded (IEEE square root,
// in every vector unit the shadow runs on), and |v|^2 <= S_n (1 + 3u_d) + 2^-1073 from S_n's own
// three roundings, so |v| <= Q (1 + 3u_d) + 2^-536; M = fl(fl(Q ModulusRaise) + ModulusFloor)
// stays above that, with ModulusRaise = 1 + 2^-50 >= (1 + 3u_d) / (1 - u_d)^2 and the floor
// halved once by its rounding.
//
// The bound's own arithmetic. E_(n+1) is computed in double from non-negative terms by sums and
// products at most six deep, each rounded to nearest: the result understates the exact formula
// by a relative (1 - u_d)^6 at most, plus 2^-1072 from products that underflow. The last factor,
// Spare = 1 + 2^-40, rounded itself, raises it above the formula times (1 + u_d), and the
// formula is at least 8 (u_e + u_d) PointFloor > 2^-990, so the underflow is covered too. The
// extra 1 + u_d covers the rounding of S_n - 4 where it is not exact (outside [2, 8], by
// Sterbenz's lemma it is exact inside). The constant term |cr| + |ci| + PointFloor is rounded up
// by Spare in the same way; PointFloor = 2^-940 makes 8 (u_e + u_d) PointFloor cover the 2^-999
// and 2^-1072 of underflow above.
//
// Failure is safe. Every decision needs a comparison to hold; an infinite or NaN bound (which a
// finite orbit cannot produce, but the argument does not rely on that) leaves the pass undecided.
//
// Black points. The orbit w_n lies in the disk of radius E_n around v_n. Where that whole disk
// lies inside a proven trap disk or a proven chain of disks (interior_trap.h, cycle_trap.h, each
// given the disk's radius as its Slack), every later exact state stays inside them and never
// fires the test, and every test up to pass n was decided: the point is black at every limit.
// A shadow that merely repeats itself proves nothing of w; it is handed to a chain instead.
namespace shadow_bound {

inline constexpr double ExtendedUnit = 0x1p-64;
inline constexpr double DoubleUnit = 0x1p-53;
// 8 (u_e + u_d), the rounding of one pass in both formats per unit of |z|^2 + |c|.
inline constexpr double PassUnits = 8 * (ExtendedUnit + DoubleUnit);
inline constexpr double ModulusRaise = 1 + 0x1p-50;
inline constexpr double ModulusFloor = 0x1p-530;
inline constexpr double PointFloor = 0x1p-940;
inline constexpr double Spare = 1 + 0x1p-40;
inline constexpr double EscapeBound = 4;

// The constant term of a point's bound, |cr| + |ci| + PointFloor.
inline double PointTerm(double Cr, double Ci) {
  return (std::fabs(Cr) + std::fabs(Ci) + PointFloor) * Spare;
}

// The formulas, over double here and over each vector target's vectors in shadow_kernel.cpp.
#include "core/shadow_step-inl.h"

inline TShadowStep<double> ScalarStep() {
  return {ModulusRaise, ModulusFloor, PassUnits, Spare};
}

// True when the escape test on a state whose double sum is S, and whose exact state lies within
// the E of the pass's result (ENext), is decided by S alone.
inline bool Decided(double S, double ENext) {
  return std::fabs(S - EscapeBound) > ENext;
}

}  // namespace shadow_bound
