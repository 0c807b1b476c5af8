#include "core/column_kernel.h"

#include <algorithm>
#include <type_traits>

#include "core/cycle_detector.h"
#include "core/escape_step.h"
#include "core/extended.h"
#include "core/orbit_proof.h"
#include "core/shadow_kernel.h"

namespace {

struct TLane {
  Extended Zr;
  Extended Zi;
  double Ci;
  std::int32_t Count;  // passes run
  int Row;             // -1 once the lane has no pixel
  TCycleDetector<Extended> Cycle;
  TOrbitProof Proof;
};

struct TColumn {
  const double* Ys;
  int Rows;
  std::int32_t Limit;
  TColourValue* Out;
  const std::atomic<bool>* Stop;
  TProofColumn& Proofs;
  int NextRow = 0;
  int Phase = 0;  // passes since the last look
  int Active = 0;
  TLane Lanes[MaxLanes]{};
};

void Load(TColumn& Column, TLane& Lane) {
  Lane.Zr = 0;
  Lane.Zi = 0;
  Lane.Row = Column.NextRow++;
  Lane.Ci = Column.Ys[Lane.Row];
  Lane.Count = 0;
  Lane.Cycle.Start(Lane.Zr, Lane.Zi);
  Lane.Proof.Start(Lane.Ci);
}

// True when the lane's point can be shown never to escape, z being its latest state (computed,
// not yet tested). A state equal, as values, to one seen earlier repeats the whole orbit from
// there; that state and every one after it were tested without firing, so none ever will.
// Otherwise the proofs of a trapped orbit decide.
bool Settled(const TColumn& Column, TLane& Lane, const Extended& Zr, const Extended& Zi) {
  const TLookResult look = Lane.Cycle.Look(Zr, Zi, Lane.Count);
  if (look == TLookResult::Repeat) return true;
  const TNearReturn<Extended>& back = Lane.Cycle.LastReturn();
  return Lane.Proof.Settled(Column.Proofs, Zr, Zi, Lane.Count,
                            {look, back.Lag, static_cast<double>(back.Gap)});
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
    lane.Proof.HandOn(Column.Proofs);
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
  z.Cr = Column.Proofs.Cr;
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

// Colours Rows rows with the double-extended orbits, Lanes of them advanced together.
bool ExactColumn(const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                 const std::atomic<bool>* Stop, TProofColumn& Proofs, int Lanes) {
  TColumn column{Ys, Rows, IterLimit, Out, Stop, Proofs};
  const int lanes = std::min(std::clamp(Lanes, 1, MaxLanes), std::max(Rows, 0));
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

// The shadow's passes are cheap beside a try of a neighbouring pixel's chain: it tries that chain
// once (TProofColumn::NeighbourTries).
constexpr int ShadowNeighbourTries = 1;

// Rows handed from the shadow to the exact kernel at once, gathered on the stack.
constexpr int ExactBatch = 256;

// Colours, with the exact orbits, the rows the shadow left UndecidedColour, in order.
bool ColourUndecided(const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                     const std::atomic<bool>* Stop, TProofColumn& Proofs, int Lanes) {
  double ys[ExactBatch];
  TColourValue colours[ExactBatch];
  int rows[ExactBatch];
  int row = 0;
  while (row < Rows) {
    int n = 0;
    for (; row < Rows && n < ExactBatch; ++row) {
      if (Out[row] != UndecidedColour) continue;
      ys[n] = Ys[row];
      rows[n++] = row;
    }
    if (!ExactColumn(ys, n, IterLimit, colours, Stop, Proofs, Lanes)) return false;
    for (int i = 0; i < n; ++i) Out[rows[i]] = colours[i];
  }
  return true;
}

// Whether the shadow is worth running here. One double lane with its bound costs more per pass
// than the x87 unit's three interleaved lanes, so on an x86-64 processor without the vector sets
// the shadow is built for, the x87 kernel runs alone; it is worth running wherever the
// software type would otherwise compute every pass.
bool ShadowPays() {
  return ExtendedIsSoftware || ShadowWidth() > 1;
}

}  // namespace

bool TShadowGauge::ShouldTry() {
  if (Skip_ == 0) return true;
  --Skip_;
  return false;
}

void TShadowGauge::Record(int Rows, int Undecided) {
  if (Undecided * FailingShareDenominator > Rows * FailingShareNumerator) {
    Skip_ = Backoff_;
    Backoff_ = std::min(2 * Backoff_, MaxBackoff);
  } else {
    Backoff_ = 1;
  }
}

bool ColourColumn(double X, const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                  const std::atomic<bool>* Stop, const TKernelOptions& Options) {
  if (IterLimit <= 1) {
    // No pass runs, or the only one tests z = 0: every point is black.
    std::fill(Out, Out + std::max(Rows, 0), TColourValue{0});
    return true;
  }
  TProofColumn proofs{X, Options.InteriorTrap, Options.CycleTrap};
  const bool shadow =
      Options.Shadow && ShadowPays() && (Options.Gauge == nullptr || Options.Gauge->ShouldTry());
  if (!shadow || Rows <= 0)
    return ExactColumn(Ys, Rows, IterLimit, Out, Stop, proofs, Options.Lanes);
  proofs.NeighbourTries = ShadowNeighbourTries;
  const TShadowOutcome outcome = ShadowColumn(Ys, Rows, IterLimit, Out, proofs, Stop);
  if (outcome.Stopped) return false;
  if (Options.Gauge != nullptr) Options.Gauge->Record(Rows, outcome.Undecided);
  if (outcome.Undecided == 0) return true;
  proofs.NeighbourTries = TProofColumn{}.NeighbourTries;
  return ColourUndecided(Ys, Rows, IterLimit, Out, Stop, proofs, Options.Lanes);
}
