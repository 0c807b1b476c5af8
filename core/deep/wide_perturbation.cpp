#include "core/deep/wide_perturbation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace perturbation {
namespace {
using T = long double;
constexpr bool X87 = std::numeric_limits<T>::digits == 64;
constexpr T WideUnit = std::numeric_limits<T>::epsilon() / 2;  // 2^-64 where X87
constexpr T WideSpare = 1 + 0x1p-40L;
constexpr T EscapeBound = 4;
// |Z - (Zd + L)| <= 2^-106 |Z|, and rounding Zd + L to T costs u |Z_T| more.
constexpr T ZetaUnits = (WideUnit + 0x1p-105L) * WideSpare;
constexpr T RootRaise = 1 + 0x1p-60L;
constexpr T SigmaUnits = 3.01L * WideUnit;
constexpr T TestUnits = 2.01L * WideUnit;
// Floors that cover any underflow in T many times over (its least normal is 2^-16382).
constexpr T Floor = 0x1p-16000L;
constexpr std::int32_t StopStride = 1024;
// What the stored doubles lose of a state below the double range, a part at most 2^-1075.
constexpr T StoredFloor = 0x1p-1072L;
// Pixel steps below this are left to MPFR: the tier holds no scale.
constexpr long LowestExponent = -16000;

T Part(double Mantissa, long Exponent) {
  return Mantissa == 0 ? T(0) : std::ldexp(T(Mantissa), int(std::clamp(Exponent, -17000L, 17000L)));
}
}  // namespace

bool WideTierAvailable() {
  return X87;
}

TPixelResult PerturbWide(const TPixelInput& In, const std::atomic<bool>& Stop, TWideTrace Trace,
                         void* TraceContext) {
  TPixelResult result;
  if (!X87 || In.Scale < LowestExponent) return result;
  const T dcr = Part(In.DcR, In.DcRExp), dci = Part(In.DcI, In.DcIExp);
  // dc's own rounding to 53 bits, as in perturbation.h.
  const T gamma = (std::fabs(dcr) + std::fabs(dci)) * (0x1p-53L * WideSpare) + Floor;
  const T pointTerms =
      (2 * T(In.CNorm) + (std::fabs(dcr) + std::fabs(dci)) * (1 + 0x1p-52L) + Floor) * WideSpare;
  const T pixelUnit = std::ldexp(T(8), -In.Precision) + Floor;
  const T testUnit = std::ldexp(T(4), -In.Precision) + Floor;
  T dr = 0, di = 0, e = 0;
  std::int64_t m = 0;
  for (std::int32_t count = 1;; ++count) {
    if (count % StopStride == 0 && Stop.load(std::memory_order_relaxed)) {
      result.Reached = count - 1;
      return result;
    }
    if (Trace != nullptr) Trace(TraceContext, count, m, dr, di, e);
    const TReferenceState& z = In.States[m];
    T zr = T(z.Zr) + T(z.Lr), zi = T(z.Zi) + T(z.Li);
    const T ar = zr + dr, ai = zi + di;
    const T s = ar * ar + ai * ai;
    // Zd + L holds Z only where Z lies in the double range: below it the doubles lose up to
    // 2^-1075 a part, which no relative error covers.
    T zeta = (std::fabs(zr) + std::fabs(zi)) * ZetaUnits + StoredFloor;
    const T g = std::sqrt(s) * RootRaise + Floor;
    const T f = e + zeta + (std::fabs(ar) + std::fabs(ai)) * (WideUnit * WideSpare) + Floor;
    const T gf = g + f;
    const T d = (f * (2 * g + f) + testUnit * gf * gf + TestUnits * g * g + Floor) * WideSpare;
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
    // Rebase: the state ac is kept, its bound becomes F (perturbation.h).
    if (m + 1 >= In.StateCount || s < dr * dr + di * di) {
      m = 0;
      dr = ar;
      di = ai;
      e = f;
      zr = zi = 0;
      zeta = Floor;
      result.Rebased = true;
    }
    const T big = std::max(gf, (std::fabs(zr) + std::fabs(zi)) * RootRaise + Floor);
    const T Ar = (zr + zr) + dr, Ai = (zi + zi) + di;
    const T nr = (Ar * dr - Ai * di) + dcr;
    const T ni = (Ar * di + Ai * dr) + dci;
    const T dNorm = std::fabs(dr) + std::fabs(di);
    const T sigma = (std::fabs(nr) + std::fabs(ni)) * WideUnit +
                    SigmaUnits * (std::fabs(Ar) + std::fabs(Ai)) * dNorm + Floor * (1 + dNorm);
    e = (e * (2 * gf) + pixelUnit * (2 * big * big + pointTerms) + 2 * zeta * dNorm + gamma +
         sigma) *
        WideSpare;
    dr = nr;
    di = ni;
    ++m;
  }
}

}  // namespace perturbation
