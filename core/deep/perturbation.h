// A deep pixel's escape count decided by perturbation: the pixel's orbit followed in double as a
// small difference from a reference orbit, beside a proven bound on how far the pixel's own p-bit
// orbit may lie from it. Choosing the reference and what to do with undecided pixels is left to
// deep_picture.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/escape.h"

// What is proved. Let C be the reference point and c = C + dc a pixel's point, both held at p bits
// (the pixel's point is the definition's rounded point; dc = c - C is exact). w_n is the pixel's
// orbit by the definition: every operation of escape_step.h rounded to nearest at p bits, in MPFR's
// exponent range (nothing under- or overflows). Z_n is the reference's own orbit by the same rules,
// and Zd_n its value rounded to double, the only form the kernel sees. The kernel carries a double
// difference d_n and a double bound E_n with
//   |w_n - (Z_m + d_n)| <= E_n,
// m the reference's pass that the pixel's pass n is compared with (m = n until a rebase, below).
// A pass tests the pixel's state n; the kernel decides the test from ac = fl(Zd_m + d_n) and its
// double sum S = fl(fl(ac_r^2) + fl(ac_i^2)) when the distance D_n between S and the p-bit test
// value s_w = fl_p(fl_p(w_r^2) + fl_p(w_i^2)) (below) leaves no doubt: S - 4 > D_n says the test
// fires, 4 - S > D_n that it does not. A pass it cannot decide ends the pixel's perturbation, and
// the caller proves the pixel another way (the definition's own loop at the last). Every pass up
// to the end was decided as the definition decides it, so a decided pixel has the definition's
// colour. No threshold or heuristic enters a decision: when to rebase is a choice of speed only.
//
// The rounding model. Double: unit roundoff u = 2^-53, every operation returns (x o y)(1 + t) + s
// with |t| <= u and |s| <= 2^-1075 where the result is subnormal; ldexp by a negative power is
// exact but for that s. p bits: unit 2^-p, no subnormals. The kernel's operations are neither
// fused nor reordered (the core's build guarantees it, see shadow_bound.h), while the bound's own
// arithmetic only sums and multiplies non-negative numbers and is raised by Spare = 1 + 2^-40 at
// each step: a dozen roundings down by a relative u each cannot take it below what it stands for.
//
// The stored reference. |Z_m - Zd_m| <= u |Z_m| per part, so with Zeta_m = (|Zd_r| + |Zd_i|) u
// (1 + 2^-40) + 2^-1073, |Z_m - Zd_m| <= Zeta_m (the floor covers a subnormal or vanished Zd).
//
// One pass. The reference obeys Z_(m+1) = Z_m^2 + C + R_m and the pixel w_(n+1) = w_n^2 + c + r_n,
// where the p-bit roundings of a pass are |R_m| <= 8 2^-p (|Z_m|^2 + |C_r| + |C_i|) and
// |r_n| <= 8 2^-p (|w_n|^2 + |c_r| + |c_i|) (pass_rounding.h's argument, for a unit of 2^-p). The
// kernel steps d_(n+1) = fl(fl(A_r d_r - A_i d_i) + dc_r), and the same for the imaginary part,
// with A = fl(2 Zd_m + d_n), and dc held as the double nearest to it (|dc - dcd| <= u |dcd| per
// part). With e_n = w_n - (Z_m + d_n) and a = Z_m + d_n,
//   e_(n+1) = e_n (2a + e_n) + (r_n - R_m) + 2 (Z_m - Zd_m) d_n + (dc - dcd) - sigma_n,
// sigma_n being the step's own roundings: per part the two products, their difference and the sum
// with dc each round once and A carries one rounding, so
//   |sigma_n| <= u (|d'_r| + |d'_i|) + 3.01 u (|A_r| + |A_i|)(|d_r| + |d_i|) + 2^-1072 (1 + |d|_1),
// the last term for the products' underflow and A's (2^-1074 a part, below).
// Every term is bounded in the kernel from doubles it holds: |a| and |w_n| by |ac| + F (F below),
// |Z_m| by (|Zd_r| + |Zd_i|)(1 + 2^-50), |c| by |C| + |dcd|(1 + u); so
//   E_(n+1) = [E_n 2 (|ac|+F) + 8 2^-p (2 Big^2 + 2 |C|_1 + |dc|_1) + 2 Zeta_m |d|_1 + u |dcd|_1
//              + sigma bound] Spare,
// Big >= max(|w_n|, |Z_m|). The factor 2(|ac| + F) bounds 2|a| + E_n since E_n <= F.
//
// The test. With F = E_n + Zeta_m + u (|ac_r| + |ac_i|) + 2^-1072 >= |w_n - ac| and
// |ac| <= fl(sqrt S)(1 + 2^-50) + 2^-530 =: G (S and the root round down by at most 3u in all),
//   |s_w - S| <= F (2G + F) + 4 2^-p (G + F)^2 + 2.01 u G^2 + 2^-1070 =: D_n,
// the p-bit sum's three roundings, the distance between |w|^2 and |ac|^2, and S's own three. The
// kernel compares with D' = fl(D_n Spare) >= D_n. Rounding is monotone and S, 4 and D' are doubles:
// were S - 4 <= D', fl(S - 4) could not exceed D'; so fl(S - 4) > D' gives s_w > 4, the test
// fires. Were S >= 4 - D', fl(4 - D') <= S; so S < fl(4 - D') gives s_w < 4, it does not.
//
// Rebasing. Where the pixel's orbit comes closer to 0 than its difference (|ac| < |d|), or the
// stored reference ends, the kernel goes on from the reference's start: m = 0, Z_0 = 0, and the
// new difference is the pixel's state Z_m + d formed again from the reference's second double:
// with s + t = Zd + d exactly (the two-sum, exact under rounding to nearest without overflow),
// d' = fl(s + fl(t + L)), and
//   |w_n - d'| <= E_n + u (|L_r| + |L_i|) + u |d'|_1 + u |t + L|_1 + 2^-1072 =: E',
// the error of L, the two roundings and their underflow. Zd's own error (about u |Z|, which at a
// rebase is about |d| and would swamp the small state that made the rebase worth it) never
// enters E; the escape test alone pays it, in F.
//
// Depth past the double's exponent. Below about 2^-1000 the difference would leave the double
// range, so the kernel holds d = 2^k d^ and E = 2^k E^ with an integer k <= 0 and d^, E^ doubles;
// the formulas above are the same with every term of E divided by 2^k (each is a sum of
// non-negative terms, and ldexp by -k is exact), the 2^-p unit taken as 2^(-p-k) (at least
// 2^-1074, which only raises it), and dcd scaled with it. 2^k d^ is formed as (d^ 2^a) 2^b with
// a + b = k and both factors normal doubles: the first product is exact unless subnormal, the
// second rounds once, so at most 2^-1074 a part is lost (past k = -2044 the factors stop at
// 2^-1022 each, and the product, like the true 2^k d^ for any d^ below 2^1000, lies below
// 2^-1075); the floors above cover it, and 2^k E^ is raised by 2^-1073 for it. k rises to 0 as d^
// grows (a rescale costs E^ a factor Spare and 2^-1072); no rebase happens while k < 0, and a
// scaled pixel that meets the reference's end is left undecided.
//
// The vector units. The kernel runs these formulas lane by lane in every vector target Highway
// builds, each operation the same IEEE operation as in scalar code, never fused (shadow_bound.h);
// a rebase is formed in every lane and kept where wanted, which changes no lane's arithmetic.
//
// Headroom. The p-bit terms 8 2^-p (...) enter E at every pass and are amplified, like every term,
// by the product of 2|a| over the passes after them, which is about the orbit's derivative. A
// pixel's distance from its neighbour is SIDE/W, and the default p exceeds log2 of the view's
// largest coordinate over that step by 32 bits; so where the derivative times the step is of the
// size of the picture's detail (about 1), these terms stay near 2^-32 of the escape margin, and
// only pixels whose |z|^2 lands that close to 4 are left undecided.
namespace perturbation {

inline constexpr double Unit = 0x1p-53;
inline constexpr double Spare = 1 + 0x1p-40;

// The stored reference: its states Zd_0 = 0 up to the last state its last pass computed.
// Each part of Z_m as the double nearest to it and the double nearest to what that misses, so
// that |Z - (Zd + L)| <= u |L| per part: the kernel's passes read Zd alone, a rebase the sum.
struct TReferenceState {
  double Zr, Zi;
  double Lr, Li;
};

// What one pixel's perturbation knows of the picture and the pixel.
struct TPixelInput {
  const TReferenceState* States = nullptr;
  std::int64_t StateCount = 0;  // at least 1
  double CNorm = 0;             // >= |C_r| + |C_i|
  std::int32_t Precision = 64;  // p
  std::int32_t Limit = 1;
  // dc = (DcR * 2^DcRExp, DcI * 2^DcIExp): the doubles nearest to c - C, written as mantissas
  // and exponents, so that a difference below the double range stays exact.
  double DcR = 0, DcI = 0;
  long DcRExp = 0, DcIExp = 0;
  int Scale = 0;  // k at the start, 0 or below: about the exponent of the pixel step
  // Told, as each pass begins, what the kernel holds of the state the pass tests: the pixel's
  // p-bit state lies within 2^K E of Z_M + 2^K (Dr, Di). For the tests of the bound; null in
  // pictures.
  using TTrace = void (*)(void* Context, std::int32_t Count, std::int64_t M, int K, double Dr,
                          double Di, double E);
  TTrace Trace = nullptr;
  void* TraceContext = nullptr;
};

struct TPixelResult {
  bool Decided = false;
  bool Rebased = false;
  std::int32_t Reached = 0;  // the passes whose test was decided
  TEscape Escape{0, false};
};

// Runs the pixel until its escape test is decided or a pass cannot be. Stops early, undecided,
// once Stop became true.
TPixelResult Perturb(const TPixelInput& Input, const std::atomic<bool>& Stop);

// The same for Count pixels that share all but their dc, several at a time in the vector units,
// into Results; false, with Results only partly written, once Stop became true.
bool Perturb(const TPixelInput* Pixels, TPixelResult* Results, std::int32_t Count,
             const std::atomic<bool>& Stop);

}  // namespace perturbation
