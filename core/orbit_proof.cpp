#include "core/orbit_proof.h"

#include <new>
#include <type_traits>

namespace {

// How much closer than the last failed try a return must come before the proof is tried again.
constexpr double ProofGapShrink = 0.125;

// A failed proof with a known period is tried again after a quarter of the passes run so far: an
// orbit that converges slowly is tried a few dozen times up to any limit, and the cost of the
// tries stays a small share of its passes.
constexpr std::int32_t ProofRetryDivisor = 4;

// A point inside a component usually has a neighbouring pixel's chain proven within its first
// look or two, where the cycle detector would need a few hundred passes to see a period as short
// as 3 come back (lcm(16, P) passes apart, after a save that doubling spans put far apart). Where
// that chain does not close, the point lies near the component's edge, converges slowly, or lies in
// another component: it is tried TProofColumn::NeighbourTries times, so many passes apart, and
// then left to the detector.
constexpr std::int32_t NeighbourRetryPasses = 32;

// The closeness within which the exact orbit from a shadow's repeated state is taken to come back
// to it: far above the drift between the two, far below the distance between points of a cycle.
constexpr double RepeatGap = 0x1p-30;

}  // namespace

void TOrbitProof::Start(double Ci) {
  Ci_ = Ci;
  TrapState_ = TTrapState::Pending;
  State_ = TChainState::Watching;
  ProofGap_ = TCycleDetector<double>::NearGap;
  NeighbourTriesLeft_ = 0;
}

// Works out, at the first look after TrapDelay passes, the point's interior trap and the chain to
// try first: that of the neighbouring pixel, moved onto this point's cycle. Kept out of line, as
// ProvenByChain is: the common look keeps its registers to itself.
[[gnu::noinline]] void TOrbitProof::FirstLook(const TProofColumn& Column, std::int32_t Count) {
  static_assert(std::is_trivially_destructible_v<TInteriorTrap>);
  // Built in place: a copy of the trap would cost every point that gets this far.
  TrapState_ = TTrapState::Absent;
  if (Column.UseTrap && MayHaveInteriorTrap(Column.Cr, Ci_)) {
    ::new (&Trap_) TInteriorTrap(FindInteriorTrap(Column.Cr, Ci_));
    if (Trap_.Disks > 0) TrapState_ = TTrapState::Present;
  }
  if (Column.UseCycleTrap && Column.Neighbour.Period > 0) {
    Chain_ = NeighbourChain(Column.Cr, Ci_, Column.Neighbour);
    State_ = TChainState::Neighbour;
    NeighbourTriesLeft_ = Column.NeighbourTries;
    ProofAgainAt_ = Count;
  }
}

bool TOrbitProof::Settled(const TProofColumn& Column, const Extended& Zr, const Extended& Zi,
                          std::int32_t Count, const TOrbitLook& Look) {
  if (TrapState_ == TTrapState::Pending && Count >= TrapDelay) FirstLook(Column, Count);
  if (TrapState_ == TTrapState::Present && Trap_.Holds(Zr, Zi)) return true;
  if (Look.Result == TLookResult::None && State_ == TChainState::Watching) return false;
  return ProvenByChain(Column, Zr, Zi, Count, 0, Look);
}

bool TOrbitProof::SettledBall(const TProofColumn& Column, double Zr, double Zi, std::int32_t Count,
                              double Slack, const TOrbitLook& Look) {
  if (TrapState_ == TTrapState::Pending && Count >= TrapDelay) FirstLook(Column, Count);
  if (TrapState_ == TTrapState::Present && Trap_.HoldsBall(Zr, Zi, Slack)) return true;
  if (Look.Result == TLookResult::None && State_ == TChainState::Watching) return false;
  return ProvenByChain(Column, Extended(Zr), Extended(Zi), Count, Slack, Look);
}

// True when the orbit is proven trapped in a chain of disks around a cycle: with a neighbouring
// pixel's chain, a few times, or at a return that the cycle detector noticed, then with the chain
// it pointed to, now and then. A failed proof says nothing about the point; the orbit goes on.
// Kept out of line, so that the common look, which finds nothing, stays short.
[[gnu::noinline]] bool TOrbitProof::ProvenByChain(const TProofColumn& Column, const Extended& Zr,
                                                  const Extended& Zi, std::int32_t Count,
                                                  double Slack, const TOrbitLook& Look) {
  if (!Column.UseCycleTrap) return false;
  if (State_ == TChainState::Watching) {
    if (Look.Result == TLookResult::None || Look.Lag > MaxCycleTrapLag || !(Look.Gap < ProofGap_))
      return false;
    // A shadow that repeats itself exactly lies on a cycle of the double iteration; the exact
    // orbit's cycle near it is found by its first return within RepeatGap.
    const double gap = Look.Result == TLookResult::Repeat ? RepeatGap : Look.Gap;
    ProofGap_ = gap * ProofGapShrink;
    Chain_ = FindCycleChain(Column.Cr, Ci_, Zr, Zi, Count, Look.Lag, gap);
    State_ = TChainState::Return;
  } else if (Count < ProofAgainAt_) {
    return false;
  }
  switch (ChainTraps(Column.Cr, Ci_, Chain_, Zr, Zi, Count, Slack)) {
    case TTrapVerdict::Proven:
      State_ = TChainState::Proven;
      return true;
    case TTrapVerdict::Never:
      State_ = TChainState::Watching;
      return false;
    case TTrapVerdict::NotYet:
      if (State_ == TChainState::Neighbour) {
        if (--NeighbourTriesLeft_ == 0) State_ = TChainState::Watching;
        ProofAgainAt_ = Count + NeighbourRetryPasses;
        return false;
      }
      ProofAgainAt_ = Count + Count / ProofRetryDivisor;
      return false;
  }
  return false;
}

void TOrbitProof::HandOn(TProofColumn& Column) const {
  if (State_ == TChainState::Proven) {
    Column.Neighbour = Chain_;
  } else {
    Column.Neighbour.Period = 0;
  }
}
