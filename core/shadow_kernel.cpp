// Compiled once for every instruction set Highway targets (foreach_target.h includes this file
// again for each); the best one this processor runs is chosen when the shadow first runs.
#include "core/vector_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/shadow_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/shadow_bound.h"
#include "core/shadow_kernel.h"

HWY_BEFORE_NAMESPACE();
namespace ostrilo_shadow {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using hn::MulAdd;
#include "core/shadow_step-inl.h"

using TTag = hn::ScalableTag<double>;
using TVec = hn::Vec<TTag>;

// Vectors advanced together: one pass of one vector waits on the latency of a dozen dependent
// operations and a square root, which two independent vectors overlap.
constexpr int Groups = 2;
constexpr int Width = static_cast<int>(HWY_LANES(double));
constexpr int Lanes = Groups * Width;

// A lane whose row is Parked iterates c = 0 from z = 0, which never ends.
constexpr int Parked = -1;

// A set of lanes, bit i for lane i.
using TLaneBits = std::uint64_t;
static_assert(Lanes <= 64);

// The lanes' doubles, as the vector passes read and write them: one array of Lanes each, named by
// these indices.
enum TArray {
  Zr,
  Zi,
  Cr,
  Ci,
  E,    // E of shadow_bound.h: the exact state lies within E of (Zr, Zi)
  Sum,  // S of the last pass
  // The cycle detector of cycle_detector.h, over the shadow's states: the saved state, the
  // column's pass at which it was saved and the span to the next save.
  SavedR,
  SavedI,
  SavedAt,
  Span,
  // How long ago and how close the state came back at the last look that saw it come back.
  Lag,
  Gap,
  Arrays
};

// What a lane holds beside its doubles. Counts are kept as the column's pass at which a lane's
// point started, so that a pass changes nothing per lane but the orbits.
struct TLaneBook {
  std::int64_t StartedAt;
  int Row;
  TOrbitProof Proof;
};

struct TLanes {
  HWY_ALIGN double Values[Arrays][Lanes];
  TLaneBook Book[Lanes];

  double* operator[](TArray A) { return Values[A]; }
  const double* operator[](TArray A) const { return Values[A]; }

  // Lane I takes lane J's point, and lane J is left to be loaded again.
  void Move(int I, int J) {
    for (double* values : Values) values[I] = values[J];
    Book[I] = Book[J];
  }
};

using TDetector = TCycleDetector<double>;

struct TColumn {
  const double* Ys;
  int Rows;
  std::int32_t Limit;
  TColourValue* Out;
  TProofColumn& Proofs;
  std::int64_t Pass = 0;  // passes the column has run
  int NextRow = 0;
  int Undecided = 0;
  TLaneBits Active = 0;   // lanes with a point
  TLaneBits Watched = 0;  // lanes whose proofs may want a look (not TOrbitProof::Idle for good)
};

TLaneBits Bit(int I) {
  return TLaneBits{1} << I;
}

// Gives lane I the column's next point, or parks it.
void Load(TColumn& Column, TLanes& L, int I) {
  L[Zr][I] = 0;
  L[Zi][I] = 0;
  L[E][I] = 0;
  L[Sum][I] = 0;
  L[SavedR][I] = 0;
  L[SavedI][I] = 0;
  L[SavedAt][I] = static_cast<double>(Column.Pass);
  L[Span][I] = TDetector::Interval;
  L.Book[I].StartedAt = Column.Pass;
  if (Column.NextRow < Column.Rows) {
    const int row = Column.NextRow++;
    L.Book[I].Row = row;
    L[Cr][I] = Column.Proofs.Cr;
    L[Ci][I] = Column.Ys[row];
    L.Book[I].Proof.Start(L[Ci][I]);
    Column.Active |= Bit(I);
    Column.Watched |= Bit(I);
  } else {
    L.Book[I].Row = Parked;
    L[Cr][I] = 0;
    L[Ci][I] = 0;
    Column.Active &= ~Bit(I);
    Column.Watched &= ~Bit(I);
  }
}

// The lanes of group G that Mask holds.
template <class M>
TLaneBits Bits(TTag d, M Mask, int G) {
  std::uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, Mask, bytes);
  TLaneBits bits = 0;
  for (int k = 0; k < (Width + 7) / 8; ++k) bits |= TLaneBits{bytes[k]} << (8 * k);
  if (Width < 64) bits &= (TLaneBits{1} << Width) - 1;
  return bits << (G * Width);
}

// Looks at every lane's state after the column's pass Pass, as TCycleDetector::Look does; returns
// the lanes whose state came back near (or exactly to) the saved one, with Lag and Gap telling
// how, and Repeats those that came back exactly.
TLaneBits Look(TLanes& L, std::int64_t Pass, TLaneBits& Repeats) {
  const TTag d;
  const TVec near = hn::Set(d, TDetector::NearGap);
  const TVec maxSpan = hn::Set(d, TDetector::MaxSpan);
  const TVec now = hn::Set(d, static_cast<double>(Pass));
  TLaneBits found = 0;
  Repeats = 0;
  for (int g = 0; g < Groups; ++g) {
    const int at = g * Width;
    const TVec zr = hn::Load(d, L[Zr] + at);
    const TVec zi = hn::Load(d, L[Zi] + at);
    const TVec savedR = hn::Load(d, L[SavedR] + at);
    const TVec savedI = hn::Load(d, L[SavedI] + at);
    const TVec savedAt = hn::Load(d, L[SavedAt] + at);
    const TVec span = hn::Load(d, L[Span] + at);
    const TVec dr = hn::Abs(zr - savedR);
    const TVec di = hn::Abs(zi - savedI);
    const auto close = hn::And(dr <= near, di <= near);
    const auto repeat = hn::And(zr == savedR, zi == savedI);
    const TVec lag = now - savedAt;
    if (!hn::AllFalse(d, close)) {
      found |= Bits(d, close, g);
      Repeats |= Bits(d, repeat, g);
      hn::Store(lag, d, L[Lag] + at);
      hn::Store(hn::Max(dr, di), d, L[Gap] + at);
    }
    // A repeating state is not saved, as in the scalar detector.
    const auto save = hn::AndNot(repeat, lag >= span);
    hn::Store(hn::IfThenElse(save, zr, savedR), d, L[SavedR] + at);
    hn::Store(hn::IfThenElse(save, zi, savedI), d, L[SavedI] + at);
    hn::Store(hn::IfThenElse(save, now, savedAt), d, L[SavedAt] + at);
    hn::Store(hn::IfThenElse(save, hn::Min(span + span, maxSpan), span), d, L[Span] + at);
  }
  return found;
}

// AVX2 and every x86 set above it, which Highway numbers below it; every other target's bit lies
// above them all.
constexpr bool FloatRoot = HWY_TARGET <= HWY_AVX2;

// An upper bound of sqrt(S) in float's precision (shadow_bound.h), where the vector unit takes a
// float root in a fraction of the time of a double one; the correctly rounded double root
// elsewhere. Either is the Root that TShadowStep::TwiceModulus widens.
HWY_INLINE TVec Root(TTag d, TVec S) {
  if constexpr (FloatRoot) {
    const hn::Rebind<float, TTag> df;
    return hn::PromoteTo(d, hn::Sqrt(hn::DemoteTo(df, S)));
  }
  return hn::Sqrt(S);
}

// Runs Passes passes of every lane of the first G groups, or fewer when some lane's pass could not
// be decided not to fire (it fired, or could not be decided); returns the passes run, and in Ended
// those lanes.
template <int G>
int Step(TLanes& L, double Units, int Passes, TLaneBits& Ended) {
  const TTag d;
  const TShadowStep<TVec> step{
      hn::Set(d, FloatRoot ? shadow_bound::TwiceRaiseFloat : shadow_bound::TwiceRaise),
      hn::Set(d, shadow_bound::StretchFloor), hn::Set(d, shadow_bound::Spare),
      hn::Set(d, shadow_bound::EscapeBound)};
  const TVec units = hn::Set(d, Units);
  TVec zr[G], zi[G], cr[G], ci[G], e[G], sum[G];
  for (int g = 0; g < G; ++g) {
    zr[g] = hn::Load(d, L[Zr] + g * Width);
    zi[g] = hn::Load(d, L[Zi] + g * Width);
    cr[g] = hn::Load(d, L[Cr] + g * Width);
    ci[g] = hn::Load(d, L[Ci] + g * Width);
    e[g] = hn::Load(d, L[E] + g * Width);
    sum[g] = hn::Zero(d);
  }
  int passes = 0;
  for (;;) {
    ++passes;
    auto going = hn::FirstN(d, Width);
    for (int g = 0; g < G; ++g) {
      // The pass of escape_step.h, in double.
      const TVec a = zr[g] * zr[g];
      const TVec b = zi[g] * zi[g];
      zi[g] = (zr[g] + zr[g]) * zi[g] + ci[g];
      zr[g] = (a - b) + cr[g];
      sum[g] = a + b;
      e[g] = step.Next(e[g], step.TwiceModulus(Root(d, sum[g])), units);
      going = hn::And(going, sum[g] < step.NoEscapeBelow(e[g]));
    }
    if (!hn::AllTrue(d, going) || passes == Passes) break;
  }
  Ended = 0;
  for (int g = 0; g < G; ++g) {
    hn::Store(zr[g], d, L[Zr] + g * Width);
    hn::Store(zi[g], d, L[Zi] + g * Width);
    hn::Store(e[g], d, L[E] + g * Width);
    hn::Store(sum[g], d, L[Sum] + g * Width);
    Ended |= Bits(d, hn::Not(sum[g] < step.NoEscapeBelow(e[g])), g);
  }
  return passes;
}

// True when lane I's orbit is proven never to escape at this look, Found telling whether its
// state came back near the saved one and Repeat whether exactly. The ball of radius E around the
// shadow's state holds the exact state, so the proofs must hold for the whole ball.
bool Settled(TColumn& Column, TLanes& L, int I, std::int32_t Count, bool Found, bool Repeat) {
  TOrbitProof& proof = L.Book[I].Proof;
  if (!Found && proof.Idle(Count)) return false;
  TOrbitLook look;
  if (Found) {
    // Lag and Gap were written at this look; a lag never passes the detector's longest span.
    look = {Repeat ? TLookResult::Repeat : TLookResult::Near, static_cast<std::int32_t>(L[Lag][I]),
            L[Gap][I]};
  }
  const bool settled = proof.SettledBall(Column.Proofs, L[Zr][I], L[Zi][I], Count, L[E][I], look);
  if (proof.Idle(TrapDelay)) Column.Watched &= ~Bit(I);
  return settled;
}

// Moves the points of the lanes past the first group into its parked lanes, once they fit there.
void Compact(TColumn& Column, TLanes& L) {
  for (int j = Width; j < Lanes; ++j) {
    if (!(Column.Active & Bit(j))) continue;
    int i = 0;
    while (Column.Active & Bit(i)) ++i;
    L.Move(i, j);
    if (Column.Watched & Bit(j)) Column.Watched |= Bit(i);
    Column.Active |= Bit(i);
    Load(Column, L, j);  // parks it: no row is left
  }
}

// The column's pass at which the first of the active lanes reaches the limit.
std::int64_t NextLimit(const TColumn& Column, const TLanes& L) {
  std::int64_t first = INT64_MAX;
  for (TLaneBits rest = Column.Active; rest != 0; rest &= rest - 1) {
    first = std::min(first, L.Book[__builtin_ctzll(rest)].StartedAt + Column.Limit);
  }
  return first;
}

TShadowOutcome ShadowColumnImpl(const double* Ys, int Rows, std::int32_t IterLimit,
                                TColourValue* Out, TProofColumn& Proofs,
                                const std::atomic<bool>* Stop) {
  TColumn column{Ys, Rows, IterLimit, Out, Proofs};
  double ciMost = 0;
  for (int r = 0; r < Rows; ++r) ciMost = std::max(ciMost, std::fabs(Ys[r]));
  const double units = shadow_bound::ColumnUnits(Proofs.Cr, ciMost);
  TLanes lanes;
  for (int i = 0; i < Lanes; ++i) Load(column, lanes, i);
  std::int64_t limitAt = NextLimit(column, lanes);
  // The groups of lanes the passes run; once the rows are all taken and the points left fit in
  // one group, they run there alone, instead of beside groups of parked lanes.
  bool allGroups = Groups > 1;
  while (column.Active != 0) {
    if (allGroups && column.NextRow == Rows && std::popcount(column.Active) <= Width) {
      Compact(column, lanes);
      allGroups = false;
    }
    // Looks fall on the column's multiples of LookInterval.
    const int toLook = LookInterval - static_cast<int>(column.Pass % LookInterval);
    const int passes = static_cast<int>(std::min<std::int64_t>(toLook, limitAt - column.Pass));
    TLaneBits ended = 0;
    column.Pass += allGroups ? Step<Groups>(lanes, units, passes, ended)
                             : Step<1>(lanes, units, passes, ended);
    TLaneBits attend = ended;
    TLaneBits found = 0;
    TLaneBits repeats = 0;
    const bool look = column.Pass % LookInterval == 0;
    if (look) {
      found = Look(lanes, column.Pass, repeats);
      attend |= found | column.Watched;
    }
    if (column.Pass == limitAt) attend = column.Active;
    attend &= column.Active;
    bool limitMoves = false;
    for (; attend != 0; attend &= attend - 1) {
      const int i = __builtin_ctzll(attend);
      const std::int32_t count = static_cast<std::int32_t>(column.Pass - lanes.Book[i].StartedAt);
      TColourValue colour = 0;
      if (ended & Bit(i)) {
        if (shadow_bound::Fires(lanes[Sum][i], lanes[E][i])) {
          colour = PaletteColour(count);
        } else {
          colour = UndecidedColour;
          ++column.Undecided;
        }
      } else if (count < IterLimit) {
        // Short of its limit, a point that goes on ends only where this look proves it black.
        if (!look) continue;
        const bool settled = Settled(column, lanes, i, count, found & Bit(i), repeats & Bit(i));
        if (!settled) continue;
      }
      if (colour != UndecidedColour) lanes.Book[i].Proof.HandOn(Proofs);
      Out[lanes.Book[i].Row] = colour;
      // A point loaded now reaches the limit after every other; only the first to reach it
      // moves the column's next limit.
      limitMoves |= lanes.Book[i].StartedAt + IterLimit == limitAt;
      Load(column, lanes, i);
    }
    if (limitMoves) limitAt = NextLimit(column, lanes);
    if (look && Stop != nullptr && Stop->load(std::memory_order_relaxed))
      return {column.Undecided, true};
  }
  return {column.Undecided, false};
}

int ShadowWidthImpl() {
  return Width;
}

}  // namespace HWY_NAMESPACE
}  // namespace ostrilo_shadow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ostrilo_shadow {
HWY_EXPORT(ShadowColumnImpl);
HWY_EXPORT(ShadowWidthImpl);

int Width() {
  return HWY_DYNAMIC_DISPATCH(ShadowWidthImpl)();
}

// Named unqualified: where only one target is built (NEON, or the scalar one), the dispatch is a
// direct call into that target's namespace.
TShadowOutcome Dispatch(const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                        TProofColumn& Proofs, const std::atomic<bool>* Stop) {
  return HWY_DYNAMIC_DISPATCH(ShadowColumnImpl)(Ys, Rows, IterLimit, Out, Proofs, Stop);
}
}  // namespace ostrilo_shadow

TShadowOutcome ShadowColumn(const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                            TProofColumn& Proofs, const std::atomic<bool>* Stop) {
  return ostrilo_shadow::Dispatch(Ys, Rows, IterLimit, Out, Proofs, Stop);
}

int ShadowWidth() {
  return ostrilo_shadow::Width();
}

std::vector<std::int64_t> ShadowTargets() {
  std::vector<std::int64_t> targets;
  const std::int64_t usable = hwy::SupportedTargets() & HWY_TARGETS;
  // Lower bits are the better targets.
  for (std::int64_t rest = usable; rest != 0; rest &= rest - 1) targets.push_back(rest & -rest);
  return targets;
}

const char* ShadowTargetName(std::int64_t Target) {
  return hwy::TargetName(Target);
}

std::int64_t ShadowTarget() {
  const std::int64_t usable = hwy::SupportedTargets() & HWY_TARGETS;
  return usable & -usable;
}

void RestrictShadowTarget(std::int64_t Target) {
  hwy::SetSupportedTargetsForTest(Target);
}
#endif  // HWY_ONCE
