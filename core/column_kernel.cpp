#include "core/column_kernel.h"

#include <algorithm>

#include "core/extended.h"
#include "core/interior_trap.h"

namespace {

// Passes between two checks of the lanes for a repeated state, a trap, and a stop request. The
// checks fall on fixed multiples of this interval, so that for every lane they come at counts
// of one residue class; Brent's method then finds any period P once its span reaches
// lcm(CheckInterval, P).
constexpr int CheckInterval = 16;

// Passes a point must survive before its trap is worked out, so that the many points that
// escape early never pay for it.
constexpr std::int32_t TrapDelay = CheckInterval;

// The span of Brent's method doubles up to this, well inside 32 bits.
constexpr std::int32_t MaxSpan = std::int32_t{1} << 29;

enum class TTrapState : unsigned char { Pending, Absent, Present };

struct TLane {
  Extended Zr;
  Extended Zi;
  // The state saved for Brent's method and the count at which it was saved.
  Extended SavedR;
  Extended SavedI;
  std::int32_t SavedAt;
  std::int32_t Span;
  double Ci;
  std::int32_t Count;  // passes run
  int Row;             // -1 once the lane has no pixel
  TTrapState TrapState;
  TInteriorTrap Trap;
};

struct TColumn {
  double X;
  const double* Ys;
  int Rows;
  std::int32_t Limit;
  TColourValue* Out;
  const std::atomic<bool>* Stop;
  bool UseTrap;
  int NextRow = 0;
  int Phase = 0;  // passes since the last check
  int Active = 0;
  TLane Lanes[MaxLanes]{};
};

void Load(TColumn& Column, TLane& Lane) {
  Lane.Zr = 0;
  Lane.Zi = 0;
  Lane.SavedR = 0;
  Lane.SavedI = 0;
  Lane.SavedAt = 0;
  Lane.Span = CheckInterval;
  Lane.Row = Column.NextRow++;
  Lane.Ci = Column.Ys[Lane.Row];
  Lane.Count = 0;
  Lane.TrapState = Column.UseTrap ? TTrapState::Pending : TTrapState::Absent;
}

// True when the lane's point can be shown never to escape, z being its latest state (computed,
// not yet tested). A state equal, as values, to one saved earlier repeats the whole orbit from
// there; the saved state and every one after it were tested without firing, so none ever will.
bool Settled(const TColumn& Column, TLane& Lane, const Extended& Zr, const Extended& Zi) {
  if (Zr == Lane.SavedR && Zi == Lane.SavedI) return true;
  if (Lane.TrapState == TTrapState::Pending && Lane.Count >= TrapDelay) {
    Lane.Trap = FindInteriorTrap(Column.X, Lane.Ci);
    Lane.TrapState = Lane.Trap.Disks > 0 ? TTrapState::Present : TTrapState::Absent;
  }
  if (Lane.TrapState == TTrapState::Present && Lane.Trap.Holds(Zr, Zi)) return true;
  if (Lane.Count - Lane.SavedAt >= Lane.Span) {
    Lane.SavedR = Zr;
    Lane.SavedI = Zi;
    Lane.SavedAt = Lane.Count;
    Lane.Span = std::min(2 * Lane.Span, MaxSpan);
  }
  return false;
}

// One pass of EscapeCount, operation for operation; true when its escape test fires.
inline bool Pass(Extended& Zr, Extended& Zi, const volatile double& Ci, const volatile double& Cr,
                 const volatile double& Four) {
  const Extended a = Zr * Zr;
  const Extended b = Zi * Zi;
  Zi = (Zr + Zr) * Zi + Extended(Ci);
  Zr = (a - b) + Extended(Cr);
  return a + b >= Extended(Four);
}

// Advances the first N lanes together until one of them runs out of pixels (true) or a stop is
// requested (false). The passes of different lanes are independent, so the unit overlaps their
// multiplies and additions instead of waiting on the latency of each one.
template <int N>
bool Run(TColumn& Column) {
  // The x87 unit has eight registers, and three lanes need six for z and two for a pass. The
  // point and the constant 4 are therefore volatile: read from memory at every pass, they are
  // added or compared as doubles there, where the compiler would otherwise hoist widened copies
  // and spill z instead.
  Extended zr[N];
  Extended zi[N];
  volatile double ci[N];
  for (int i = 0; i < N; ++i) {
    zr[i] = Column.Lanes[i].Zr;
    zi[i] = Column.Lanes[i].Zi;
    ci[i] = Column.Lanes[i].Ci;
  }
  volatile double cr = Column.X;
  volatile double four = 4;
  for (;;) {
    // No lane may pass its limit or the next check inside the loop below.
    int steps = CheckInterval - Column.Phase;
    for (int i = 0; i < N; ++i) steps = std::min(steps, Column.Limit - Column.Lanes[i].Count);
    bool escaped[N] = {};
    int passes = 0;
    int first = N;  // the lane whose test fired, if any
    for (;;) {
      ++passes;
      for (int i = 0; i < N; ++i) {
        if (Pass(zr[i], zi[i], ci[i], cr, four)) {
          first = i;
          break;
        }
      }
      if (first < N || passes == steps) break;
    }
    if (first < N) {
      // The lanes after the one that fired have not yet run this pass.
      escaped[first] = true;
      for (int i = first + 1; i < N; ++i) escaped[i] = Pass(zr[i], zi[i], ci[i], cr, four);
    }
    Column.Phase += passes;
    const bool check = Column.Phase == CheckInterval;
    if (check) Column.Phase = 0;
    bool retired = false;
    for (int i = 0; i < N; ++i) {
      TLane& lane = Column.Lanes[i];
      lane.Count += passes;
      TColourValue colour = 0;
      if (escaped[i]) {
        colour = PaletteColour(lane.Count);
      } else if (lane.Count < Column.Limit && !(check && Settled(Column, lane, zr[i], zi[i]))) {
        continue;
      }
      Column.Out[lane.Row] = colour;
      if (Column.NextRow < Column.Rows) {
        Load(Column, lane);
        zr[i] = lane.Zr;
        zi[i] = lane.Zi;
        ci[i] = lane.Ci;
      } else {
        lane.Row = -1;
        retired = true;
      }
    }
    if (retired) {
      int kept = 0;
      for (int i = 0; i < N; ++i) {
        if (Column.Lanes[i].Row < 0) continue;
        Column.Lanes[i].Zr = zr[i];
        Column.Lanes[i].Zi = zi[i];
        if (kept != i) Column.Lanes[kept] = Column.Lanes[i];
        ++kept;
      }
      Column.Active = kept;
      return true;
    }
    if (check && Column.Stop != nullptr && Column.Stop->load(std::memory_order_relaxed)) {
      return false;
    }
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
  TColumn column{X, Ys, Rows, IterLimit, Out, Stop, Options.InteriorTrap};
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
