// What one orbit's proofs that it never escapes know between looks: its cycle detector, its
// interior trap and the chain of disks it is trying; running the orbit is left to the kernels.
#pragma once

#include <cstdint>

#include "core/cycle_detector.h"
#include "core/cycle_trap.h"
#include "core/extended.h"
#include "core/interior_trap.h"

// Passes between two looks at an orbit. The looks fall on fixed multiples of this interval for a
// whole column, so that for every orbit they come at counts of one residue class, as the cycle
// detector needs.
inline constexpr int LookInterval = TCycleDetector<double>::Interval;

// Passes an orbit must survive before its trap is worked out, so that the many points that
// escape early never pay for it.
inline constexpr std::int32_t TrapDelay = LookInterval;

// What the orbits of one column share.
struct TProofColumn {
  double Cr;
  bool UseTrap;       // whether a disk around the attracting fixed point or 2-cycle may settle it
  bool UseCycleTrap;  // whether a chain of disks around a cycle of any period may
  // The times a point tries the chain of the pixel decided before it: a try costs about as much
  // as 50 double-extended passes, or 200 of the double shadow's, so the exact kernel tries three
  // times, at its first look and twice more, where the shadow tries once and leaves the rest to
  // passes and the cycle detector.
  int NeighbourTries = 3;
  // The chain that proved the pixel decided last, if one did (Period 0 otherwise). The orbits
  // take the rows in order, so that pixel lies a few rows from the ones they hold.
  TCycleChain Neighbour{};
};

// Where an orbit's proof by a disk around its attracting fixed point or 2-cycle stands.
enum class TTrapState : unsigned char {
  Pending,  // until the first look after TrapDelay passes, at which the trap is worked out
  Absent,   // no such disk could be proven
  Present,  // Trap_ holds the proven disks
};

// Where an orbit's proof by a chain of disks stands.
enum class TChainState : unsigned char {
  Watching,   // no chain: waiting for the cycle detector to see the orbit come back
  Neighbour,  // trying the chain of the pixel decided before, a few times
  Return,     // trying the chain that a return pointed to, now and then
  Proven,     // the orbit lies in Chain for good
};

// What a look at an orbit found: the cycle detector's verdict on its state, and when Near, how
// long ago and how close it came back.
struct TOrbitLook {
  TLookResult Result = TLookResult::None;
  std::int32_t Lag = 0;
  double Gap = 0;
};

// The proofs of one orbit. Its cycle detector is the caller's: the exact kernel keeps one per
// orbit in double-extended, and the shadow (shadow_kernel.h) runs its detectors in vectors, over
// states that stand for every exact state within a known distance.
class TOrbitProof {
 public:
  // Begins the orbit of the point (Cr of the column, Ci).
  void Start(double Ci);

  // True when the orbit can be shown never to escape, (Zr, Zi) being its state after Count passes
  // (computed, not yet tested), and every pass up to there having been tested without firing. A
  // state inside a proven trap disk, or one whose return closes a proven chain of disks, stays
  // inside for good. Look is what the detector saw at this state.
  bool Settled(const TProofColumn& Column, const Extended& Zr, const Extended& Zi,
               std::int32_t Count, const TOrbitLook& Look);

  // The same for an orbit whose state is only known to lie within Slack of (Zr, Zi): the proofs
  // must hold for that whole ball. A Repeat of these states, which would settle an exact orbit by
  // itself, only points the proof to a cycle.
  bool SettledBall(const TProofColumn& Column, double Zr, double Zi, std::int32_t Count,
                   double Slack, const TOrbitLook& Look);

  // True when a look after Count passes whose detector saw nothing cannot settle the orbit, so
  // the caller may skip it; with Count past TrapDelay, true for every later such look too.
  bool Idle(std::int32_t Count) const {
    return State_ == TChainState::Watching &&
           (TrapState_ == TTrapState::Absent ||
            (TrapState_ == TTrapState::Pending && Count < TrapDelay));
  }

  // Settles the column's chain for the next orbit: this orbit's if it proved the point, else
  // none; called once the point is decided.
  void HandOn(TProofColumn& Column) const;

 private:
  void FirstLook(const TProofColumn& Column, std::int32_t Count);
  bool ProvenByChain(const TProofColumn& Column, const Extended& Zr, const Extended& Zi,
                     std::int32_t Count, double Slack, const TOrbitLook& Look);

  double Ci_ = 0;
  TTrapState TrapState_ = TTrapState::Pending;
  TChainState State_ = TChainState::Watching;
  TInteriorTrap Trap_;
  // A return must come closer than this to be worth a proof; each failed proof lowers it, so that
  // an orbit that lingers near a cycle it never settles on is not tried at every look.
  double ProofGap_ = 0;
  // The chain that a return pointed to, or a neighbouring pixel's; it is tried again from the pass
  // ProofAgainAt_ on, at ever longer intervals while z is not yet close enough to the cycle.
  TCycleChain Chain_;
  std::int32_t ProofAgainAt_ = 0;
  int NeighbourTriesLeft_ = 0;
};
