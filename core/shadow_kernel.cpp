// Compiled once for every instruction set Highway targets (foreach_target.h includes this file
// again for each); the best one this processor runs is chosen when the shadow first runs.
#ifndef OSTRILO_SHADOW_DISABLED_TARGETS
#define OSTRILO_SHADOW_DISABLED_TARGETS
// Scalable vectors cannot live in the arrays the lanes are kept in; NEON serves those processors.
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/shadow_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>

#include "core/shadow_bound.h"
#include "core/shadow_kernel.h"

HWY_BEFORE_NAMESPACE();
namespace ostrilo_shadow {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "core/shadow_step-inl.h"

using TTag = hn::ScalableTag<double>;
using TVec = hn::Vec<TTag>;

// Vectors advanced together: one pass of one vector waits on the latency of a dozen dependent
// operations and a square root, which two independent vectors overlap.
constexpr int Groups = 2;
constexpr int Width = static_cast<int>(HWY_LANES(double));
constexpr int Lanes = Groups * Width;

// A lane whose row is Parked iterates c = 0 from z = 0, which never escapes nor reaches a limit.
constexpr int Parked = -1;
constexpr double ParkedCount = -0x1p60;

// The lanes as the vector passes read and write them, and the bookkeeping beside them.
struct TLanes {
  HWY_ALIGN double Zr[Lanes];
  HWY_ALIGN double Zi[Lanes];
  HWY_ALIGN double Cr[Lanes];
  HWY_ALIGN double Ci[Lanes];
  HWY_ALIGN double Slack[Lanes];  // E of shadow_bound.h
  HWY_ALIGN double Point[Lanes];  // PointTerm of the lane's point
  HWY_ALIGN double Count[Lanes];  // passes run
  HWY_ALIGN double Sum[Lanes];    // S of the last pass
  int Row[Lanes];
  TOrbitProof<double> Proof[Lanes];
};

struct TColumn {
  const double* Ys;
  int Rows;
  std::int32_t Limit;
  TColourValue* Out;
  TProofColumn& Proofs;
  int NextRow = 0;
  int Active = 0;
  int Undecided = 0;
};

void Load(TColumn& Column, TLanes& L, int I) {
  L.Zr[I] = 0;
  L.Zi[I] = 0;
  L.Slack[I] = 0;
  L.Count[I] = 0;
  L.Sum[I] = 0;
  if (Column.NextRow < Column.Rows) {
    const int row = Column.NextRow++;
    L.Row[I] = row;
    L.Cr[I] = Column.Proofs.Cr;
    L.Ci[I] = Column.Ys[row];
    L.Point[I] = shadow_bound::PointTerm(L.Cr[I], L.Ci[I]);
    L.Proof[I].Start(L.Ci[I]);
    ++Column.Active;
  } else {
    L.Row[I] = Parked;
    L.Cr[I] = 0;
    L.Ci[I] = 0;
    L.Point[I] = shadow_bound::PointTerm(0, 0);
    L.Count[I] = ParkedCount;
  }
}

// Runs passes of every lane until one of them ends (its test fired, could not be decided, or its
// count reached Limit) or MaxPasses have run; returns the passes run.
int Step(TLanes& L, int MaxPasses, double Limit) {
  const TTag d;
  const TShadowStep<TVec> step{
      hn::Set(d, shadow_bound::ModulusRaise), hn::Set(d, shadow_bound::ModulusFloor),
      hn::Set(d, shadow_bound::PassUnits), hn::Set(d, shadow_bound::Spare)};
  const TVec four = hn::Set(d, shadow_bound::EscapeBound);
  const TVec one = hn::Set(d, 1.0);
  const TVec limit = hn::Set(d, Limit);
  TVec zr[Groups], zi[Groups], cr[Groups], ci[Groups], e[Groups], point[Groups], count[Groups],
      sum[Groups];
  for (int g = 0; g < Groups; ++g) {
    zr[g] = hn::Load(d, L.Zr + g * Width);
    zi[g] = hn::Load(d, L.Zi + g * Width);
    cr[g] = hn::Load(d, L.Cr + g * Width);
    ci[g] = hn::Load(d, L.Ci + g * Width);
    e[g] = hn::Load(d, L.Slack + g * Width);
    point[g] = hn::Load(d, L.Point + g * Width);
    count[g] = hn::Load(d, L.Count + g * Width);
    sum[g] = hn::Zero(d);
  }
  int passes = 0;
  for (;;) {
    ++passes;
    auto ended = hn::FirstN(d, 0);
    for (int g = 0; g < Groups; ++g) {
      // The pass of escape_step.h, in double.
      const TVec a = zr[g] * zr[g];
      const TVec b = zi[g] * zi[g];
      zi[g] = (zr[g] + zr[g]) * zi[g] + ci[g];
      zr[g] = (a - b) + cr[g];
      sum[g] = a + b;
      const TVec m = step.Modulus(hn::Sqrt(sum[g]));
      e[g] = step.Next(e[g], m, point[g]);
      count[g] = count[g] + one;
      const auto decided = hn::Abs(sum[g] - four) > e[g];
      ended = hn::Or(ended, hn::Or(hn::Not(decided), hn::Or(sum[g] >= four, count[g] >= limit)));
    }
    if (!hn::AllFalse(d, ended) || passes == MaxPasses) break;
  }
  for (int g = 0; g < Groups; ++g) {
    hn::Store(zr[g], d, L.Zr + g * Width);
    hn::Store(zi[g], d, L.Zi + g * Width);
    hn::Store(e[g], d, L.Slack + g * Width);
    hn::Store(count[g], d, L.Count + g * Width);
    hn::Store(sum[g], d, L.Sum + g * Width);
  }
  return passes;
}

TShadowOutcome ShadowColumnImpl(const double* Ys, int Rows, std::int32_t IterLimit,
                                TColourValue* Out, TProofColumn& Proofs,
                                const std::atomic<bool>* Stop) {
  TColumn column{Ys, Rows, IterLimit, Out, Proofs};
  TLanes lanes;
  for (int i = 0; i < Lanes; ++i) Load(column, lanes, i);
  const double limit = IterLimit;
  int phase = 0;  // passes since the last look; looks fall on multiples of LookInterval
  while (column.Active > 0) {
    phase += Step(lanes, LookInterval - phase, limit);
    const bool look = phase == LookInterval;
    if (look) phase = 0;
    for (int i = 0; i < Lanes; ++i) {
      const int row = lanes.Row[i];
      if (row == Parked) continue;
      const double sum = lanes.Sum[i];
      const double slack = lanes.Slack[i];
      const std::int32_t count = static_cast<std::int32_t>(lanes.Count[i]);
      TColourValue colour = 0;
      if (!shadow_bound::Decided(sum, slack)) {
        colour = UndecidedColour;
        ++column.Undecided;
      } else if (sum >= shadow_bound::EscapeBound) {
        colour = PaletteColour(count);
      } else if (count < IterLimit &&
                 !(look && lanes.Proof[i].Settled(Proofs, lanes.Zr[i], lanes.Zi[i], count, slack))) {
        continue;
      }
      if (colour != UndecidedColour) lanes.Proof[i].HandOn(Proofs);
      Out[row] = colour;
      --column.Active;
      Load(column, lanes, i);
    }
    if (look && Stop != nullptr && Stop->load(std::memory_order_relaxed)) return {column.Undecided, true};
  }
  return {column.Undecided, false};
}

}  // namespace HWY_NAMESPACE
}  // namespace ostrilo_shadow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace ostrilo_shadow {
HWY_EXPORT(ShadowColumnImpl);
}  // namespace ostrilo_shadow

TShadowOutcome ShadowColumn(const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                            TProofColumn& Proofs, const std::atomic<bool>* Stop) {
  return HWY_DYNAMIC_DISPATCH(ostrilo_shadow::ShadowColumnImpl)(Ys, Rows, IterLimit, Out, Proofs,
                                                                Stop);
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
