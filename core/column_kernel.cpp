#include "core/column_kernel.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "core/cycle_detector.h"
#include "core/cycle_trap.h"
#include "core/escape_step.h"
#include "core/extended.h"
#include "core/interior_trap.h"

namespace {

using TDetector = TCycleDetector<Extended>;

// Passes between two looks at the lanes for a repeated state, a trap, and a stop request. The
// looks fall on fixed multiples of this interval for the whole column, so that for every lane
// they come at counts of one residue class, as the cycle detector needs.
constexpr int LookInterval = TDetector::Interval;

// Passes a point must survive before its trap is worked out, so that the many points that
// escape early never pay for it.
constexpr std::int32_t TrapDelay = LookInterval;

// Pending until the first look after TrapDelay passes, at which the point's interior trap is
// worked out and the chain of a neighbouring pixel taken up.
enum class TTrapState : unsigned char { Pending, Absent, Present };

struct TLane {
  Extended Zr;
  Extended Zi;
  TDetector Cycle;
  double Ci;
  std::int32_t Count;  // passes run
  int Row;             // -1 once the lane has no pixel
  TTrapState TrapState;
  TInteriorTrap Trap;
  // A return must come closer than this to be worth a proof; each failed proof lowers it, so that
  // an orbit that lingers near a cycle it never settles on is not tried at every look.
  Extended ProofGap;
  // The chain of disks that a return pointed to, or a neighbouring pixel's, if any; it is tried
  // again from the pass ProofAgainAt on, at ever longer intervals while z is not yet close enough
  // to the cycle.
  TCycleChain Chain;
  std::int32_t ProofAgainAt;
  // The tries left for a chain taken from a neighbouring pixel; 0 for one that a return pointed to.
  int NeighbourTriesLeft;
  bool ChainProven;  // the point was settled by Chain
};

struct TColumn {
  double X;
  const double* Ys;
  int Rows;
  std::int32_t Limit;
  TColourValue* Out;
  const std::atomic<bool>* Stop;
  bool UseTrap;
  bool UseCycleTrap;
  int NextRow = 0;
  int Phase = 0;  // passes since the last look
  // The chain that proved the pixel decided last, if one did (Period 0 otherwise). The lanes take
  // the rows in order, so that pixel lies a few rows from the ones they hold.
  TCycleChain Neighbour{};
  int Active = 0;
  TLane Lanes[MaxLanes]{};
};

void Load(TColumn& Column, TLane& Lane) {
  Lane.Zr = 0;
  Lane.Zi = 0;
  Lane.Cycle.Start(Lane.Zr, Lane.Zi);
  Lane.Row = Column.NextRow++;
  Lane.Ci = Column.Ys[Lane.Row];
  Lane.Count = 0;
  Lane.TrapState = TTrapState::Pending;
  Lane.ProofGap = TDetector::NearGap;
  Lane.Chain.Period = 0;
  Lane.NeighbourTriesLeft = 0;
  Lane.ChainProven = false;
}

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
// another component: it is tried this often, so many passes apart, and then left to the detector.
constexpr int NeighbourTries = 3;
constexpr std::int32_t NeighbourRetryPasses = 32;

// True when the lane's orbit is proven trapped in a chain of disks around a cycle: with a
// neighbouring pixel's chain, a few times, or at a return that the cycle detector noticed, then
// with the chain it pointed to, now and then. A failed proof says nothing about the point; the
// orbit goes on. Kept out of line, so that the common look, which finds nothing, stays short.
[[gnu::noinline]] bool ProvenByChain(const TColumn& Column, TLane& Lane, const Extended& Zr,
                                     const Extended& Zi, TLookResult Look) {
  if (!Column.UseCycleTrap) return false;
  if (Lane.Chain.Period == 0) {
    const TNearReturn<Extended>& Return = Lane.Cycle.LastReturn();
    if (Look != TLookResult::Near || Return.Lag > MaxCycleTrapLag || !(Return.Gap < Lane.ProofGap))
      return false;
    Lane.ProofGap = Return.Gap * Extended(ProofGapShrink);
    Lane.Chain = FindCycleChain(Column.X, Lane.Ci, Zr, Zi, Lane.Count, Return.Lag,
                                static_cast<double>(Return.Gap));
  } else if (Lane.Count < Lane.ProofAgainAt) {
    return false;
  }
  switch (ChainTraps(Column.X, Lane.Ci, Lane.Chain, Zr, Zi, Lane.Count)) {
    case TTrapVerdict::Proven:
      Lane.ChainProven = true;
      return true;
    case TTrapVerdict::Never:
      Lane.Chain.Period = 0;
      Lane.NeighbourTriesLeft = 0;
      return false;
    case TTrapVerdict::NotYet:
      if (Lane.NeighbourTriesLeft > 0) {
        if (--Lane.NeighbourTriesLeft == 0) Lane.Chain.Period = 0;
        Lane.ProofAgainAt = Lane.Count + NeighbourRetryPasses;
        return false;
      }
      Lane.ProofAgainAt = Lane.Count + Lane.Count / ProofRetryDivisor;
      return false;
  }
  return false;
}

// Works out, at the lane's first look after TrapDelay passes, the point's interior trap and the
// chain to try first: that of the neighbouring pixel, moved onto this point's cycle.
// Kept out of line, as ProvenByChain is: the common look keeps its registers to itself.
[[gnu::noinline]] void FirstLook(const TColumn& Column, TLane& Lane) {
  static_assert(std::is_trivially_destructible_v<TInteriorTrap>);
  // Built in place: a copy of the trap would cost every point that gets this far.
  if (Column.UseTrap) ::new (&Lane.Trap) TInteriorTrap(FindInteriorTrap(Column.X, Lane.Ci));
  Lane.TrapState = Column.UseTrap && Lane.Trap.Disks > 0 ? TTrapState::Present : TTrapState::Absent;
  if (Column.UseCycleTrap && Column.Neighbour.Period > 0) {
    Lane.Chain = NeighbourChain(Column.X, Lane.Ci, Column.Neighbour);
    Lane.NeighbourTriesLeft = NeighbourTries;
    Lane.ProofAgainAt = Lane.Count;
  }
}

// True when the lane's point can be shown never to escape, z being its latest state (computed,
// not yet tested). A state equal, as values, to one seen earlier repeats the whole orbit from
// there; that state and every one after it were tested without firing, so none ever will. A
// state inside a proven trap disk, or one whose return closes a proven chain of disks, stays
// inside them for good.
bool Settled(const TColumn& Column, TLane& Lane, const Extended& Zr, const Extended& Zi) {
  const TLookResult look = Lane.Cycle.Look(Zr, Zi, Lane.Count);
  if (look == TLookResult::Repeat) return true;
  if (Lane.TrapState == TTrapState::Pending && Lane.Count >= TrapDelay) FirstLook(Column, Lane);
  if (Lane.TrapState == TTrapState::Present && Lane.Trap.Holds(Zr, Zi)) return true;
  if (look == TLookResult::None && Lane.Chain.Period == 0) return false;
  return ProvenByChain(Column, Lane, Zr, Zi, look);
}

// The orbits of N lanes as the passes use them. The x87 unit has eight registers, and three lanes
// need six for z and two for a pass. The points and the escape bound are therefore volatile: read
// from memory at every pass, they are added or compared as doubles there, where the compiler
// would otherwise hoist widened copies and spill z instead.
//
// The software type has no such registers to spare, and would widen the doubles again at every
// pass: it keeps them in the form its passes read, prepared once per point.
using TPassInput = std::conditional_t<ExtendedIsSoftware, TEscapeInput<Extended>, volatile double>;

template <int N>
struct TOrbits {
  Extended Zr[N];
  Extended Zi[N];
  TPassInput Ci[N];
  TPassInput Cr;
  TPassInput Bound;
};

// The passes the lanes can run before one of them reaches the limit or the column its next look.
template <int N>
int PassesAhead(const TColumn& Column) {
  int passes = LookInterval - Column.Phase;
  for (int i = 0; i < N; ++i) passes = std::min(passes, Column.Limit - Column.Lanes[i].Count);
  return passes;
}

// Runs up to MaxPasses passes of the N lanes, one lane after another within a pass, and returns the
// passes run. The passes of different lanes are independent, so the unit overlaps their
// multiplies and additions instead of waiting on the latency of each one. The pass in which an
// escape test fires is the last; the lanes after the one that fired run it too, and Escaped tells
// which lanes fired in it.
template <int N>
int StepLanes(TOrbits<N>& Z, int MaxPasses, bool (&Escaped)[N]) {
  int passes = 0;
  int first = N;  // the lane whose test fired, if any
  for (;;) {
    ++passes;
    for (int i = 0; i < N; ++i) {
      if (EscapeStep(Z.Zr[i], Z.Zi[i], Z.Cr, Z.Ci[i], Z.Bound)) {
        first = i;
        break;
      }
    }
    if (first < N || passes == MaxPasses) break;
  }
  if (first < N) {
    Escaped[first] = true;
    for (int i = first + 1; i < N; ++i) {
      Escaped[i] = EscapeStep(Z.Zr[i], Z.Zi[i], Z.Cr, Z.Ci[i], Z.Bound);
    }
  }
  return passes;
}

// Counts the passes for every lane and colours each pixel that is decided: its point escaped,
// reached the limit, or (at a look) settled. Its lane takes the next row; true when some lane
// found none left.
template <int N>
bool ColourDecided(TColumn& Column, TOrbits<N>& Z, int Passes, const bool (&Escaped)[N],
                   bool Look) {
  bool retired = false;
  for (int i = 0; i < N; ++i) {
    TLane& lane = Column.Lanes[i];
    lane.Count += Passes;
    TColourValue colour = 0;
    if (Escaped[i]) {
      colour = PaletteColour(lane.Count);
    } else if (lane.Count < Column.Limit && !(Look && Settled(Column, lane, Z.Zr[i], Z.Zi[i]))) {
      continue;
    }
    // The next point takes up this one's chain only if that chain proved it.
    if (lane.ChainProven) {
      Column.Neighbour = lane.Chain;
    } else {
      Column.Neighbour.Period = 0;
    }
    Column.Out[lane.Row] = colour;
    if (Column.NextRow < Column.Rows) {
      Load(Column, lane);
      Z.Zr[i] = lane.Zr;
      Z.Zi[i] = lane.Zi;
      Z.Ci[i] = lane.Ci;
    } else {
      lane.Row = -1;
      retired = true;
    }
  }
  return retired;
}

// Stores the orbits of the lanes that still have a pixel and moves them to the front.
template <int N>
void KeepActive(TColumn& Column, const TOrbits<N>& Z) {
  int kept = 0;
  for (int i = 0; i < N; ++i) {
    if (Column.Lanes[i].Row < 0) continue;
    Column.Lanes[i].Zr = Z.Zr[i];
    Column.Lanes[i].Zi = Z.Zi[i];
    if (kept != i) Column.Lanes[kept] = Column.Lanes[i];
    ++kept;
  }
  Column.Active = kept;
}

bool StopRequested(const TColumn& Column) {
  return Column.Stop != nullptr && Column.Stop->load(std::memory_order_relaxed);
}

// Advances the first N lanes together until one of them runs out of pixels (true) or a stop is
// requested (false).
template <int N>
bool Run(TColumn& Column) {
  TOrbits<N> z;
  for (int i = 0; i < N; ++i) {
    z.Zr[i] = Column.Lanes[i].Zr;
    z.Zi[i] = Column.Lanes[i].Zi;
    z.Ci[i] = Column.Lanes[i].Ci;
  }
  z.Cr = Column.X;
  z.Bound = EscapeRadiusSquared;
  for (;;) {
    bool escaped[N] = {};
    const int passes = StepLanes(z, PassesAhead<N>(Column), escaped);
    Column.Phase += passes;
    const bool look = Column.Phase == LookInterval;
    if (look) Column.Phase = 0;
    if (ColourDecided(Column, z, passes, escaped, look)) {
      KeepActive(Column, z);
      return true;
    }
    if (look && StopRequested(Column)) return false;
  }
}

}  // namespace

bool ColourColumn(double X, const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                  const std::atomic<bool>* Stop, const TKernelOptions& Options) {
  if (IterLimit <= 1) {
    // No pass runs, or the only one tests z = 0: every point is black.
    std::fill(Out, Out + std::max(Rows, 0), TColourValue{0});
    return true;
  }
  TColumn column{X, Ys, Rows, IterLimit, Out, Stop, Options.InteriorTrap, Options.CycleTrap};
  const int lanes = std::min(std::clamp(Options.Lanes, 1, MaxLanes), std::max(Rows, 0));
  for (int i = 0; i < lanes; ++i) Load(column, column.Lanes[i]);
  column.Active = lanes;
  while (column.Active > 0) {
    bool going = true;
    switch (column.Active) {
      case 4:
        going = Run<4>(column);
        break;
      case 3:
        going = Run<3>(column);
        break;
      case 2:
        going = Run<2>(column);
        break;
      default:
        going = Run<1>(column);
        break;
    }
    if (!going) return false;
  }
  return true;
}
