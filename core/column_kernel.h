// Colours one picture column exactly as PixelColour would, several pixels at a time; which
// columns to colour, and on which thread, is left to the render engine.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/escape.h"
#include "core/extended.h"

struct TKernelOptions {
  // Pixels advanced together in one loop, 1 to MaxLanes. The x87 unit overlaps the passes of
  // three; a pass of the software type already gives the processor more independent work than it
  // can overlap, and its lanes would only add their bookkeeping.
  int Lanes = ExtendedIsSoftware ? 1 : 3;
  // Whether a point may be settled by a proven disk around its attracting fixed point or 2-cycle.
  bool InteriorTrap = true;
  // Whether a point may be settled by a proof that its orbit, having come back close to an earlier
  // state or taking up the cycle of the pixel decided before, is caught in a chain of disks around
  // a cycle of any period.
  bool CycleTrap = true;
  // Whether the points are first iterated in the vector units' double, with a proven bound on
  // how far the exact orbit may lie (shadow_bound.h); only the points it cannot decide are
  // iterated in double-extended.
  bool Shadow = true;
  // Where the shadow has fared badly on the columns before; null to try it on every column.
  class TShadowGauge* Gauge = nullptr;
};

// How the shadow fared on the columns one worker coloured lately. Where it leaves most points
// undecided (deep zooms, where the double orbit drifts from the exact one within a few passes)
// it is left out for a while, ever longer while it keeps failing: those columns then cost what
// they did without it, and a rare try finds out when the view allows it again.
class TShadowGauge {
 public:
  bool ShouldTry();
  void Record(int Rows, int Undecided);

 private:
  // A column fails when more than this share of its points is left undecided.
  static constexpr int FailingShareNumerator = 7;
  static constexpr int FailingShareDenominator = 8;
  static constexpr int MaxBackoff = 64;  // columns
  int Skip_ = 0;
  int Backoff_ = 1;
};

inline constexpr int MaxLanes = 4;

// Writes PixelColour(X, Ys[r], IterLimit) into Out[r] for every r below Rows. Returns false, with
// Out only partly written, when Stop (if given) became true before the column was done; Stop is
// looked at every few dozen passes, so a worker leaves promptly even at a huge limit.
bool ColourColumn(double X, const double* Ys, int Rows, std::int32_t IterLimit, TColourValue* Out,
                  const std::atomic<bool>* Stop = nullptr, const TKernelOptions& Options = {});
