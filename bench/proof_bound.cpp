// How fast any proof that starts from a near return could make the engine on a view, counted in
// passes rather than timed: what it measures is the orbits themselves, not the code that runs them.
//
// For every pixel of a view (every Step-th column and row) it runs the straightforward orbit and
// counts, for the points that never escape, the pass at which a proof triggered by a near return
// could first be tried:
//   - at the first look (every 16 passes, as the column kernel looks) at which the cycle detector
//     reports a repeat or a return within its near gap of the saved state;
//   - at the first pass at which the state lies within the same gap, in both parts, of one of the
//     64 states before it: a detector that looked at every pass, for every period up to 64.
// Escaping points always cost their full count. The ratios divide the straightforward loop's
// passes by these sums. The engine's ratio in the render benchmark is such a pass ratio times what
// its threads and lanes gain on every pass (2.8 on two cores on the escaping view, whose pass
// ratio is 1): a proof that waits for a near return cannot take it past these counts. The traps
// around the fixed point and the 2-cycle need no return, which is why the interior view beats its
// bound.
//
//   build/release/bench/ostrilo_proof_bound [Step]
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/views.h"
#include "core/cycle_detector.h"
#include "core/escape_step.h"
#include "core/extended.h"
#include "core/float_env.h"
#include "core/region.h"

namespace {

using TDetector = TCycleDetector<Extended>;

// The longest period the every-pass detector looks for.
constexpr int MaxPeriod = 64;

struct TPassSums {
  double All = 0;       // the straightforward loop's passes
  double Escaping = 0;  // of the points that escape
  double AtLook = 0;    // of the others, up to the look that first sees a return
  double AtPass = 0;    // of the others, up to the first pass within the gap of a recent state
  int Black = 0;
  int NeverReturned = 0;  // black points no look saw return before the limit
};

bool Within(const Extended& a, const Extended& b) {
  return Magnitude(a - b) <= Extended(TDetector::NearGap);
}

void AddPoint(double X, double Y, std::int32_t Limit, TPassSums& Sums) {
  const TEscapeInput<Extended> cr = X, ci = Y, bound = EscapeRadiusSquared;
  Extended zr = 0, zi = 0;
  TDetector detector;
  detector.Start(zr, zi);
  std::array<Extended, MaxPeriod> recentR{}, recentI{};
  std::int32_t count = 0, atLook = -1, atPass = -1;
  bool escaped = false;
  while (count < Limit && !escaped) {
    escaped = EscapeStep(zr, zi, cr, ci, bound);
    ++count;
    if (escaped) break;
    for (int lag = 1; atPass < 0 && lag <= MaxPeriod && lag <= count; ++lag) {
      const int slot = (count - lag) % MaxPeriod;
      if (Within(zr, recentR[slot]) && Within(zi, recentI[slot])) atPass = count;
    }
    recentR[count % MaxPeriod] = zr;
    recentI[count % MaxPeriod] = zi;
    if (count % TDetector::Interval == 0 && atLook < 0 &&
        detector.Look(zr, zi, count) != TLookResult::None)
      atLook = count;
  }
  Sums.All += count;
  if (escaped) {
    Sums.Escaping += count;
    return;
  }
  ++Sums.Black;
  if (atLook < 0) ++Sums.NeverReturned;
  Sums.AtLook += atLook < 0 ? count : atLook;
  Sums.AtPass += atPass < 0 ? count : atPass;
}

}  // namespace

int main(int argc, char** argv) {
  SetFloatEnvironment();
  const int step = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const TBenchView views[] = {bench_views::Boundary, bench_views::MiniBrot, bench_views::Escaping,
                              bench_views::Interior};
  std::printf("every %d-th column and row; pass ratios (straightforward / bound)\n", step);
  std::printf("%-16s %7s %14s %13s %13s %12s\n", "view", "black", "not returned", "at the look",
              "at the pass", "black free");
  for (const TBenchView& view : views) {
    TPassSums sums;
    for (int c = 0; c < PictureSize; c += step)
      for (int r = 0; r < PictureSize; r += step)
        AddPoint(PlaneX(view.Region, c), PlaneY(view.Region, r), view.Limit, sums);
    std::printf("%-16s %7d %14d %12.2fx %12.2fx %11.2fx\n", view.Name, sums.Black,
                sums.NeverReturned, sums.All / (sums.Escaping + sums.AtLook),
                sums.All / (sums.Escaping + sums.AtPass), sums.All / sums.Escaping);
  }
}
