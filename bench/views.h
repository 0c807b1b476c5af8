// The views the benchmarks render, each a region and a limit under the name its results carry;
// what is measured on them is left to each benchmark.
#pragma once

#include <cstdint>

#include "core/region.h"

struct TBenchView {
  const char* Name;
  TRegion Region;
  std::int32_t Limit;
};

namespace bench_views {

inline constexpr TBenchView Default1000{"default/1000", DefaultRegion, 1000};
inline constexpr TBenchView Default10000{"default/10000", DefaultRegion, 10000};
// Nearly all of it inside the main cardioid and the period-2 bulb.
inline constexpr TBenchView Interior{"interior/10000", {-0.9, -0.3, 0.6}, 10000};
// The seahorse valley: boundary, and bulbs of periods 31 and 33 that converge slowly.
inline constexpr TBenchView Boundary{"boundary/5000", {-0.748, 0.095, 0.006}, 5000};
// The period-3 mini-brot and its bulbs.
inline constexpr TBenchView MiniBrot{"minibrot/5000", {-1.77, -0.015, 0.03}, 5000};
// Deep in the seahorse valley, where nearly every point escapes.
inline constexpr TBenchView Escaping{"escaping/5000", {-0.7454, 0.113, 0.0006}, 5000};
// A deep zoom (side 10^-13) in the seahorse valley, where every point escapes after 2 500 to
// 8 000 passes and the double orbit leaves the exact one within a few hundred.
inline constexpr TBenchView Deep{
    "deep/20000", {-0.743643887037201, 0.131825904205280, 1e-13}, 20000};

}  // namespace bench_views
