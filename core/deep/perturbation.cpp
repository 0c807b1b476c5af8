// Compiled once for every instruction set Highway targets (foreach_target.h includes this file
// again for each); the best one this processor runs is chosen when the kernel first runs, as for
// the shadow (core/vector_targets.h).
#include "core/vector_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/deep/perturbation.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/deep/perturbation.h"

#ifndef OSTRILO_PERTURBATION_SHARED
#define OSTRILO_PERTURBATION_SHARED
namespace perturbation {
namespace {
// The escape test fires once |z|^2 reaches this (escape_step.h).
constexpr double EscapeBound = 4;
constexpr double RootRaise = 1 + 0x1p-50;
constexpr double ZetaUnits = Unit * Spare;
constexpr double SigmaUnits = 3.01 * Unit;
constexpr double TestDoubleUnits = 2.01 * Unit;
// Rounds of passes between two looks at the stop flag.
constexpr std::uint32_t StopStride = 1024;
// While k < 0, d^ is brought back near 1 once its parts reach this.
constexpr double RescaleAbove = 0x1p200;
// Past this exponent of 2^k d^, the difference is held unscaled again (k = 0).
constexpr int AbsoluteAbove = -900;
// The smallest power of two that is a normal double.
constexpr int NormalFloor = -1022;

// Mantissa * 2^Exponent, or the smallest subnormal where that underflows: an upper bound either
// way.
double PowerAtLeast(double Mantissa, long Exponent) {
  if (Exponent < -1074) return 0x1p-1074;
  return std::max(std::ldexp(Mantissa, int(Exponent)), 0x1p-1074);
}

// What a lane holds for its pixel's scale k: dc scaled by 2^-k and what its rounding costs, the
// 2^-p unit scaled likewise, the two factors whose product forms 2^k d^, and when to rescale.
struct TScaled {
  double DcR, DcI, Gamma, PixelUnit, HalfA, HalfB, EFloor, RescaleAt;
};
TScaled ScaledFor(const TPixelInput& In, int K) {
  TScaled s;
  s.DcR = In.DcR == 0 ? 0 : std::ldexp(In.DcR, int(std::max(In.DcRExp - K, -2000L)));
  s.DcI = In.DcI == 0 ? 0 : std::ldexp(In.DcI, int(std::max(In.DcIExp - K, -2000L)));
  s.Gamma = (std::fabs(s.DcR) + std::fabs(s.DcI)) * ZetaUnits + 0x1p-1072;
  s.PixelUnit = PowerAtLeast(8, -long(In.Precision) - K);
  // 2^K as two factors that are normal doubles: (d^ HalfA) HalfB rounds once where its result is
  // subnormal, the first product being exact. Past 2^-2044 the factors stop there; the product
  // then vanishes, below 2^-1075 as the true one is for any d^ below 2^1000.
  const int a = std::max(K / 2, NormalFloor);
  const int b = std::max(K - K / 2, NormalFloor);
  s.HalfA = std::ldexp(1.0, a);
  s.HalfB = std::ldexp(1.0, b);
  s.EFloor = K == 0 ? 0 : 0x1p-1073;
  s.RescaleAt = K == 0 ? std::numeric_limits<double>::infinity()
                       : std::min(RescaleAbove, std::ldexp(1.0, std::min(AbsoluteAbove - K, 1000)));
  return s;
}

}  // namespace
}  // namespace perturbation
#endif  // OSTRILO_PERTURBATION_SHARED

HWY_BEFORE_NAMESPACE();
namespace ostrilo_perturbation {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using namespace perturbation;

using TTag = hn::ScalableTag<double>;
using TVec = hn::Vec<TTag>;
using TIndexTag = hn::RebindToSigned<TTag>;
constexpr std::size_t MaxLanes = HWY_LANES(double);

// The lanes' doubles, one array of lanes each, as the vector passes read and write them.
enum TArray {
  Dr,
  Di,
  E,          // E^: the pixel's state lies within 2^k E^ of Z_M + 2^k d^
  M,          // the reference's pass, as a double (exact below 2^53)
  Remaining,  // passes to the limit, this one included
  DcR,        // the rest as TScaled holds them
  DcI,
  Gamma,
  PixelUnit,
  HalfA,
  HalfB,
  EFloor,
  RescaleAt,
  Point,  // the p-bit roundings' terms of the point, 2 |C|_1 + |dc|_1
  Arrays
};

struct TLane {
  std::int32_t Pixel = -1;  // -1 for a parked lane
  int K = 0;
  bool Rebased = false;
};

struct TLanes {
  HWY_ALIGN double Values[Arrays][MaxLanes];
  TLane Book[MaxLanes];
  double* operator[](TArray A) { return Values[A]; }
};

void SetScale(TLanes& L, std::size_t I, const TPixelInput& In, int K) {
  const TScaled s = ScaledFor(In, K);
  L.Book[I].K = K;
  L[DcR][I] = s.DcR;
  L[DcI][I] = s.DcI;
  L[Gamma][I] = s.Gamma;
  L[PixelUnit][I] = s.PixelUnit;
  L[HalfA][I] = s.HalfA;
  L[HalfB][I] = s.HalfB;
  L[EFloor][I] = s.EFloor;
  L[RescaleAt][I] = s.RescaleAt;
}

// Lane I starts pixel Pixel, or is parked: a parked lane follows c = C from the reference's start
// and is never asked for its result.
void Load(TLanes& L, std::size_t I, const TPixelInput* Pixels, std::int32_t Pixel) {
  static const TPixelInput Parked{};
  const TPixelInput& in = Pixel >= 0 ? Pixels[Pixel] : Parked;
  L.Book[I].Pixel = Pixel;
  L.Book[I].Rebased = false;
  L[Dr][I] = L[Di][I] = L[E][I] = L[M][I] = 0;
  L[Remaining][I] = Pixel >= 0 ? double(in.Limit) : std::numeric_limits<double>::infinity();
  // |c|_1 <= |C|_1 + |dc|_1; the p-bit roundings of both orbits take 2 |C|_1 + |dc|_1.
  const double dcNorm = std::ldexp(std::fabs(in.DcR), int(std::clamp(in.DcRExp, -2000L, 2000L))) +
                        std::ldexp(std::fabs(in.DcI), int(std::clamp(in.DcIExp, -2000L, 2000L)));
  L[Point][I] = (2 * Pixels[0].CNorm + dcNorm * (1 + 2 * Unit) + 0x1p-1074) * Spare;
  SetScale(L, I, Pixel >= 0 ? in : Pixels[0], Pixel >= 0 ? std::min(in.Scale, 0) : 0);
  if (Pixel < 0) L[DcR][I] = L[DcI][I] = 0;
}

// Brings lane I's difference back near 1, or to k = 0 once it lies well inside the double range.
// Parts pushed below the double range lose at most 2^-1075 each.
void Rescale(TLanes& L, std::size_t I, const TPixelInput& In) {
  const int k = L.Book[I].K;
  const double most = std::max(std::fabs(L[Dr][I]), std::fabs(L[Di][I]));
  const int place = std::ilogb(most);
  const int shift = place + k > AbsoluteAbove ? -k : std::min(-k, place);
  L[Dr][I] = std::ldexp(L[Dr][I], -shift);
  L[Di][I] = std::ldexp(L[Di][I], -shift);
  L[E][I] = std::ldexp(L[E][I], -shift) * Spare + 0x1p-1072;
  SetScale(L, I, In, k + shift);
}

bool PerturbImpl(const TPixelInput* Pixels, TPixelResult* Results, std::int32_t Count,
                 const std::atomic<bool>& Stop) {
  if (Count <= 0) return true;
  const TPixelInput& shared = Pixels[0];
  const TTag d;
  const TIndexTag di;
  const std::size_t lanes = hn::Lanes(d);
  TLanes L;
  std::int32_t next = 0;
  std::size_t active = 0;
  for (std::size_t i = 0; i < lanes; ++i) {
    const std::int32_t pixel = next < Count ? next++ : -1;
    Load(L, i, Pixels, pixel);
    active += pixel >= 0;
  }
  const double* states = &shared.States[0].Zr;
  const TVec last = hn::Set(d, double(shared.StateCount - 1));
  const TVec zero = hn::Zero(d), one = hn::Set(d, 1.0), four = hn::Set(d, EscapeBound);
  const TVec unit = hn::Set(d, Unit), spare = hn::Set(d, Spare);
  const TVec zetaUnits = hn::Set(d, ZetaUnits), rootRaise = hn::Set(d, RootRaise);
  const TVec sigmaUnits = hn::Set(d, SigmaUnits), testDouble = hn::Set(d, TestDoubleUnits);
  const TVec testUnit = hn::Set(d, PowerAtLeast(4, -long(shared.Precision)));
  const TVec floor530 = hn::Set(d, 0x1p-530), floor1070 = hn::Set(d, 0x1p-1070);
  const TVec floor1072 = hn::Set(d, 0x1p-1072), floor1073 = hn::Set(d, 0x1p-1073);
  HWY_ALIGN double fired[MaxLanes], held[MaxLanes], ended[MaxLanes], rebased[MaxLanes],
      rescale[MaxLanes];

  for (std::uint32_t round = 1; active > 0; ++round) {
    if (round % StopStride == 0 && Stop.load(std::memory_order_relaxed)) return false;
    if (shared.Trace != nullptr) {
      for (std::size_t i = 0; i < lanes; ++i) {
        if (L.Book[i].Pixel < 0) continue;
        const TPixelInput& in = Pixels[L.Book[i].Pixel];
        in.Trace(in.TraceContext, in.Limit - std::int32_t(L[Remaining][i]) + 1,
                 std::int64_t(L[M][i]), L.Book[i].K, L[Dr][i], L[Di][i], L[E][i]);
      }
    }
    const TVec m = hn::Load(d, L[M]);
    const auto at = hn::ConvertTo(di, hn::Mul(m, hn::Set(d, 4.0)));
    TVec zr = hn::GatherIndex(d, states, at);
    TVec zi = hn::GatherIndex(d, states + 1, at);
    TVec dr = hn::Load(d, L[Dr]), dI = hn::Load(d, L[Di]), e = hn::Load(d, L[E]);
    const TVec halfA = hn::Load(d, L[HalfA]), halfB = hn::Load(d, L[HalfB]);
    TVec tr = hn::Mul(hn::Mul(dr, halfA), halfB);
    TVec ti = hn::Mul(hn::Mul(dI, halfA), halfB);
    const TVec ar = hn::Add(zr, tr), ai = hn::Add(zi, ti);
    const TVec s = hn::Add(hn::Mul(ar, ar), hn::Mul(ai, ai));
    const TVec eAbs = hn::Add(hn::Mul(hn::Mul(e, halfA), halfB), hn::Load(d, L[EFloor]));
    TVec zeta = hn::Add(hn::Mul(hn::Add(hn::Abs(zr), hn::Abs(zi)), zetaUnits), floor1073);
    const TVec g = hn::Add(hn::Mul(hn::Sqrt(s), rootRaise), floor530);
    const TVec f =
        hn::Add(hn::Add(hn::Add(eAbs, zeta), hn::Mul(hn::Add(hn::Abs(ar), hn::Abs(ai)), zetaUnits)),
                floor1072);
    const TVec gf = hn::Add(g, f);
    const TVec margin = hn::Mul(hn::Add(hn::Add(hn::Add(hn::Mul(f, hn::Add(hn::Add(g, g), f)),
                                                        hn::Mul(testUnit, hn::Mul(gf, gf))),
                                                hn::Mul(testDouble, hn::Mul(g, g))),
                                        floor1070),
                                spare);
    const auto fires = hn::Gt(hn::Sub(s, four), margin);
    const auto holds = hn::Lt(s, hn::Sub(four, margin));
    const TVec remaining = hn::Load(d, L[Remaining]);
    // Lanes that go on past this pass: the test decided not to fire, short of the limit.
    const auto goesOn = hn::And(holds, hn::Gt(remaining, one));
    const auto unscaled = hn::Eq(hn::Load(d, L[EFloor]), zero);
    const auto ends = hn::Ge(m, last);
    const auto wantsRebase = hn::And(
        goesOn,
        hn::Or(ends, hn::And(unscaled, hn::Lt(s, hn::Add(hn::Mul(dr, dr), hn::Mul(dI, dI))))));
    const auto rebases = hn::And(wantsRebase, unscaled);
    // A scaled lane at the reference's end cannot rebase: it is done, undecided.
    const auto stuck = hn::AndNot(unscaled, hn::And(goesOn, ends));
    const auto done = hn::Or(hn::Not(goesOn), stuck);
    if (!hn::AllFalse(d, rebases)) {
      // Rebase to the reference's start: d' = fl(s + fl(t + L)) with s + t = Zd + d.
      const TVec lr = hn::GatherIndex(d, states + 2, at);
      const TVec li = hn::GatherIndex(d, states + 3, at);
      const TVec sr = hn::Add(zr, dr), si = hn::Add(zi, dI);
      const TVec br = hn::Sub(sr, zr), bi = hn::Sub(si, zi);
      const TVec tr2 = hn::Add(hn::Sub(zr, hn::Sub(sr, br)), hn::Sub(dr, br));
      const TVec ti2 = hn::Add(hn::Sub(zi, hn::Sub(si, bi)), hn::Sub(dI, bi));
      const TVec restR = hn::Add(tr2, lr), restI = hn::Add(ti2, li);
      const TVec nr = hn::Add(sr, restR), ni = hn::Add(si, restI);
      const TVec sizes =
          hn::Add(hn::Add(hn::Add(hn::Abs(lr), hn::Abs(li)), hn::Add(hn::Abs(nr), hn::Abs(ni))),
                  hn::Add(hn::Abs(restR), hn::Abs(restI)));
      const TVec eNew = hn::Mul(hn::Add(hn::Add(e, hn::Mul(sizes, unit)), floor1072), spare);
      dr = hn::IfThenElse(rebases, nr, dr);
      dI = hn::IfThenElse(rebases, ni, dI);
      tr = hn::IfThenElse(rebases, nr, tr);
      ti = hn::IfThenElse(rebases, ni, ti);
      e = hn::IfThenElse(rebases, eNew, e);
      zr = hn::IfThenElse(rebases, zero, zr);
      zi = hn::IfThenElse(rebases, zero, zi);
      zeta = hn::IfThenElse(rebases, floor1073, zeta);
    }
    // The pass: the difference and its bound (perturbation.h).
    const TVec big =
        hn::Max(gf, hn::Add(hn::Mul(hn::Add(hn::Abs(zr), hn::Abs(zi)), rootRaise), floor1073));
    const TVec Ar = hn::Add(hn::Add(zr, zr), tr), Ai = hn::Add(hn::Add(zi, zi), ti);
    const TVec nr = hn::Add(hn::Sub(hn::Mul(Ar, dr), hn::Mul(Ai, dI)), hn::Load(d, L[DcR]));
    const TVec ni = hn::Add(hn::Add(hn::Mul(Ar, dI), hn::Mul(Ai, dr)), hn::Load(d, L[DcI]));
    const TVec dNorm = hn::Add(hn::Abs(dr), hn::Abs(dI));
    const TVec sigma =
        hn::Add(hn::Add(hn::Mul(hn::Add(hn::Abs(nr), hn::Abs(ni)), unit),
                        hn::Mul(hn::Mul(sigmaUnits, hn::Add(hn::Abs(Ar), hn::Abs(Ai))), dNorm)),
                hn::Mul(floor1072, hn::Add(one, dNorm)));
    const TVec rounding = hn::Mul(hn::Load(d, L[PixelUnit]),
                                  hn::Add(hn::Mul(hn::Add(big, big), big), hn::Load(d, L[Point])));
    const TVec eNext = hn::Mul(
        hn::Add(hn::Add(hn::Add(hn::Mul(e, hn::Add(gf, gf)), rounding),
                        hn::Add(hn::Mul(hn::Add(zeta, zeta), dNorm), hn::Load(d, L[Gamma]))),
                sigma),
        spare);
    hn::Store(nr, d, L[Dr]);
    hn::Store(ni, d, L[Di]);
    hn::Store(eNext, d, L[E]);
    hn::Store(hn::Add(hn::IfThenZeroElse(rebases, m), one), d, L[M]);
    hn::Store(hn::Sub(remaining, one), d, L[Remaining]);
    const auto grown = hn::Gt(hn::Max(hn::Abs(nr), hn::Abs(ni)), hn::Load(d, L[RescaleAt]));
    const auto rare = hn::Or(hn::Or(done, grown), rebases);
    // Parked lanes never end; the rest are looked at one by one only when one of them must be.
    if (hn::AllFalse(d, rare)) continue;

    hn::Store(hn::VecFromMask(d, fires), d, fired);
    hn::Store(hn::VecFromMask(d, holds), d, held);
    hn::Store(hn::VecFromMask(d, done), d, ended);
    hn::Store(hn::VecFromMask(d, rebases), d, rebased);
    hn::Store(hn::VecFromMask(d, grown), d, rescale);
    for (std::size_t i = 0; i < lanes; ++i) {
      TLane& lane = L.Book[i];
      if (rebased[i] != 0) lane.Rebased = true;
      if (ended[i] == 0) {
        if (rescale[i] != 0 && lane.Pixel >= 0) Rescale(L, i, Pixels[lane.Pixel]);
        continue;
      }
      if (lane.Pixel < 0) {
        Load(L, i, Pixels, -1);
        continue;
      }
      // The pixel is done: this pass's test fired, or did not at the limit, or could not be
      // decided; or its scaled difference met the reference's end.
      const TPixelInput& in = Pixels[lane.Pixel];
      const std::int32_t pass = in.Limit - std::int32_t(L[Remaining][i]);
      TPixelResult& result = Results[lane.Pixel];
      result = {};
      result.Rebased = lane.Rebased;
      if (fired[i] != 0) {
        result.Decided = true;
        result.Escape = {pass, true};
        result.Reached = pass;
      } else if (held[i] != 0 && pass >= in.Limit) {
        result.Decided = true;
        result.Escape = {pass, false};
        result.Reached = pass;
      } else {
        result.Reached = held[i] != 0 ? pass : pass - 1;
      }
      const std::int32_t pixel = next < Count ? next++ : -1;
      active -= pixel < 0;
      Load(L, i, Pixels, pixel);
    }
  }
  return true;
}

}  // namespace HWY_NAMESPACE
}  // namespace ostrilo_perturbation
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ostrilo_perturbation {
HWY_EXPORT(PerturbImpl);

// Named unqualified: where only one target is built (NEON, or the scalar one), the dispatch is a
// direct call into that target's namespace.
bool Dispatch(const perturbation::TPixelInput* Pixels, perturbation::TPixelResult* Results,
              std::int32_t Count, const std::atomic<bool>& Stop) {
  return HWY_DYNAMIC_DISPATCH(PerturbImpl)(Pixels, Results, Count, Stop);
}
}  // namespace ostrilo_perturbation

namespace perturbation {

bool Perturb(const TPixelInput* Pixels, TPixelResult* Results, std::int32_t Count,
             const std::atomic<bool>& Stop) {
  return ostrilo_perturbation::Dispatch(Pixels, Results, Count, Stop);
}

TPixelResult Perturb(const TPixelInput& Input, const std::atomic<bool>& Stop) {
  TPixelResult result;
  Perturb(&Input, &result, 1, Stop);
  return result;
}

}  // namespace perturbation
#endif  // HWY_ONCE
