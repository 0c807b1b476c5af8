// Passes per second of the escape-time iteration computed with the software double-extended type
// and with the x87 unit's long double, and their ratio; the iteration itself lives in escape.cpp.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdint>
#include <ctime>
#include <vector>

#include "core/escape_orbit.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/soft_float80.h"

namespace {

// Every tenth column and row of the default picture at the start-up limit: the mix of escaping
// and captive points a user first sees, about 170,000 passes.
constexpr std::int32_t IterLimit = 1000;

const std::vector<std::pair<double, double>>& Points() {
  static const std::vector<std::pair<double, double>> points = [] {
    std::vector<std::pair<double, double>> p;
    for (int column = 0; column < PictureSize; column += 10) {
      for (int row = 0; row < PictureSize; row += 10) {
        p.emplace_back(PlaneX(DefaultRegion, column), PlaneY(DefaultRegion, row));
      }
    }
    return p;
  }();
  return points;
}

template <class T>
std::int64_t PicturePasses() {
  std::int64_t passes = 0;
  for (const auto& [x, y] : Points()) passes += EscapeOrbit<T>(x, y, IterLimit).Count;
  return passes;
}

template <class T>
void BM_Iteration(benchmark::State& state) {
  SetFloatEnvironment();
  std::int64_t passes = 0;
  for (auto _ : state) {
    const std::int64_t n = PicturePasses<T>();
    benchmark::DoNotOptimize(n);
    passes += n;
  }
  state.counters["passes_per_second"] =
      benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Iteration<TSoftFloat80>)
    ->Name("BM_IterationSoftFloat80")
    ->Unit(benchmark::kMillisecond);

#if LDBL_MANT_DIG == 64
BENCHMARK(BM_Iteration<long double>)->Name("BM_IterationX87")->Unit(benchmark::kMillisecond);

// Both in turn on the same points, so that the ratio is taken under the same conditions; the
// processor time of this process is measured, so that other work on the machine does not count.
void BM_SoftAgainstX87(benchmark::State& state) {
  SetFloatEnvironment();
  const auto seconds = [](std::clock_t t) { return static_cast<double>(t) / CLOCKS_PER_SEC; };
  double softSeconds = 0;
  double x87Seconds = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    const std::clock_t t0 = std::clock();
    const std::int64_t soft = PicturePasses<TSoftFloat80>();
    const std::clock_t t1 = std::clock();
    const std::int64_t x87 = PicturePasses<long double>();
    const std::clock_t t2 = std::clock();
    benchmark::DoNotOptimize(soft + x87);
    passes += soft;
    softSeconds += seconds(t1 - t0);
    x87Seconds += seconds(t2 - t1);
  }
  state.counters["soft_passes_per_second"] = static_cast<double>(passes) / softSeconds;
  state.counters["x87_passes_per_second"] = static_cast<double>(passes) / x87Seconds;
  // Above 1 the software type is the faster.
  state.counters["soft_speed_over_x87"] = x87Seconds / softSeconds;
}
BENCHMARK(BM_SoftAgainstX87)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
