#include "core/deep/perturbation.h"

#include <algorithm>
#include <cmath>

namespace perturbation {
namespace {
// The escape test fires once |z|^2 reaches this (escape_step.h).
constexpr double EscapeBound = 4;
constexpr double RootRaise = 1 + 0x1p-50;
constexpr double ZetaUnits = Unit * Spare;
constexpr double SigmaUnits = 3.01 * Unit;
constexpr double TestDoubleUnits = 2.01 * Unit;
// Passes between two looks at the stop flag.
constexpr std::int32_t StopStride = 1024;
// While k < 0, d^ is brought back near 1 once its parts reach this.
constexpr double RescaleAbove = 0x1p200;
// Past this exponent of 2^k d^, the difference is held unscaled again (k = 0).
constexpr int AbsoluteAbove = -900;

// 2^Exponent, or the smallest subnormal where that underflows: an upper bound either way.
double PowerAtLeast(double Mantissa, long Exponent) {
  if (Exponent < -1074) return 0x1p-1074;
  return std::max(std::ldexp(Mantissa, int(Exponent)), 0x1p-1074);
}

// S + T = A + B exactly, S = fl(A + B), under rounding to nearest without overflow.
void TwoSum(double A, double B, double& S, double& T) {
  S = A + B;
  const double b = S - A;
  T = (A - (S - b)) + (B - b);
}

// The parts of dc scaled by 2^-k, and what their rounding costs, for the scale k.
struct TScaled {
  double DcR, DcI, Gamma, PixelUnit;
};
TScaled ScaledFor(const TPixelInput& In, int K) {
  TScaled s;
  s.DcR = In.DcR == 0 ? 0 : std::ldexp(In.DcR, int(std::max(In.DcRExp - K, -2000L)));
  s.DcI = In.DcI == 0 ? 0 : std::ldexp(In.DcI, int(std::max(In.DcIExp - K, -2000L)));
  s.Gamma = (std::fabs(s.DcR) + std::fabs(s.DcI)) * ZetaUnits + 0x1p-1072;
  s.PixelUnit = PowerAtLeast(8, -long(In.Precision) - K);
  return s;
}
}  // namespace

TPixelResult Perturb(const TPixelInput& In, const std::atomic<bool>& Stop) {
  TPixelResult result;
  // |c|_1 <= |C|_1 + |dc|_1; the p-bit roundings of both orbits take 2 |C|_1 + |dc|_1.
  const double dcNorm = std::ldexp(std::fabs(In.DcR), int(std::clamp(In.DcRExp, -2000L, 2000L))) +
                        std::ldexp(std::fabs(In.DcI), int(std::clamp(In.DcIExp, -2000L, 2000L)));
  const double pointTerms = (2 * In.CNorm + dcNorm * (1 + 2 * Unit) + 0x1p-1074) * Spare;
  const double testUnit = PowerAtLeast(4, -long(In.Precision));

  int k = std::min(In.Scale, 0);
  TScaled scaled = ScaledFor(In, k);
  double dr = 0, di = 0, e = 0;  // d^ and E^, scaled by 2^-k
  std::int64_t m = 0;
  for (std::int32_t count = 1;; ++count) {
    if (count % StopStride == 0 && Stop.load(std::memory_order_relaxed)) {
      result.Reached = count - 1;
      return result;
    }
    if (In.Trace != nullptr) In.Trace(In.TraceContext, count, m, k, dr, di, e);
    double zr = In.States[m].Zr, zi = In.States[m].Zi;
    double tr = k == 0 ? dr : std::ldexp(dr, k);
    double ti = k == 0 ? di : std::ldexp(di, k);
    const double ar = zr + tr, ai = zi + ti;
    const double s = ar * ar + ai * ai;
    const double eAbs = k == 0 ? e : std::ldexp(e, k) + 0x1p-1074;
    double zeta = (std::fabs(zr) + std::fabs(zi)) * ZetaUnits + 0x1p-1073;
    const double g = std::sqrt(s) * RootRaise + 0x1p-530;
    double f = eAbs + zeta + (std::fabs(ar) + std::fabs(ai)) * ZetaUnits + 0x1p-1072;
    const double gf = g + f;
    const double d =
        (f * (2 * g + f) + testUnit * gf * gf + TestDoubleUnits * g * g + 0x1p-1070) * Spare;
    if (s - EscapeBound > d) {
      result.Decided = true;
      result.Reached = count;
      result.Escape = {count, true};
      return result;
    }
    if (!(s < EscapeBound - d)) {
      result.Reached = count - 1;
      return result;
    }
    if (count >= In.Limit) {
      result.Decided = true;
      result.Reached = count;
      result.Escape = {count, false};
      return result;
    }
    // Rebase to the reference's start where the pixel's orbit comes closer to 0 than its
    // difference, or where the stored reference ends; the state is kept, its bound becomes F.
    if (m + 1 >= In.StateCount || (k == 0 && s < dr * dr + di * di)) {
      if (k != 0) {
        result.Reached = count;
        return result;
      }
      const TReferenceState& z = In.States[m];
      double rr, ri, lr, li;
      TwoSum(zr, dr, rr, lr);
      TwoSum(zi, di, ri, li);
      lr += z.Lr;
      li += z.Li;
      dr = tr = rr + lr;
      di = ti = ri + li;
      e = (e +
           (std::fabs(z.Lr) + std::fabs(z.Li) + std::fabs(dr) + std::fabs(di) + std::fabs(lr) +
            std::fabs(li)) *
               Unit +
           0x1p-1072) *
          Spare;
      m = 0;
      zr = zi = 0;
      zeta = 0x1p-1073;
      result.Rebased = true;
    }
    const double big = std::max(gf, (std::fabs(zr) + std::fabs(zi)) * RootRaise + 0x1p-1073);
    const double Ar = (zr + zr) + tr, Ai = (zi + zi) + ti;
    const double nr = (Ar * dr - Ai * di) + scaled.DcR;
    const double ni = (Ar * di + Ai * dr) + scaled.DcI;
    const double dNorm = std::fabs(dr) + std::fabs(di);
    const double sigma = (std::fabs(nr) + std::fabs(ni)) * Unit +
                         SigmaUnits * (std::fabs(Ar) + std::fabs(Ai)) * dNorm +
                         0x1p-1073 * (1 + dNorm);
    e = (e * (2 * gf) + scaled.PixelUnit * (2 * big * big + pointTerms) + 2 * zeta * dNorm +
         scaled.Gamma + sigma) *
        Spare;
    dr = nr;
    di = ni;
    ++m;
    const double dMost = std::max(std::fabs(dr), std::fabs(di));
    if (k < 0 && (dMost > RescaleAbove || (dMost > 0 && std::ilogb(dMost) + k > AbsoluteAbove))) {
      // Back to absolute values once the difference lies well inside the double range, else a
      // step towards them.
      const int place = std::ilogb(dMost);
      const int shift = place + k > AbsoluteAbove ? -k : std::min(-k, place);
      k += shift;
      // Parts pushed below the double range lose at most 2^-1075 each.
      dr = std::ldexp(dr, -shift);
      di = std::ldexp(di, -shift);
      e = std::ldexp(e, -shift) * Spare + 0x1p-1072;
      scaled = ScaledFor(In, k);
    }
  }
}

}  // namespace perturbation
