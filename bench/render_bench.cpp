// Measures the render engine against the straightforward per-pixel loop on six views, and the
// column kernel at each interleave width; the engine and the loop themselves live in core/.
//
// Set OSTRILO_BENCH_QUICK=1 for a run of a couple of minutes: the straightforward loop is then
// timed once per view and reused by every repetition, instead of being timed again in each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/views.h"
#include "core/column_kernel.h"
#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/render_engine.h"
#include "core/shadow_kernel.h"

namespace {

using TView = TBenchView;

// Stands for the engine without the shadow among the instruction sets.
constexpr std::int64_t NoShadow = -1;

const TView Views[] = {
    bench_views::Default1000, bench_views::Default10000, bench_views::Interior,
    bench_views::Boundary,    bench_views::MiniBrot,     bench_views::Escaping,
    bench_views::Deep,
};

bool QuickMode() {
  const char* quick = std::getenv("OSTRILO_BENCH_QUICK");
  return quick != nullptr && std::string(quick) != "0";
}

// The clock in Hz, from the first "cpu MHz" line of /proc/cpuinfo: the nominal clock of this
// machine kind, whose frequency does not scale under load. Zero when it cannot be read, and the
// counters that need it are then left out.
double ClockHz() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("cpu MHz", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) return std::atof(line.c_str() + colon + 1) * 1e6;
  }
  return 0;
}

double Seconds(std::chrono::steady_clock::duration Duration) {
  return std::chrono::duration<double>(Duration).count();
}

// Processor time of the whole process or of the calling thread. Other work on the machine
// stretches the wall-clock times, but not these, which tell how much the load distorted a run.
double CpuSeconds(clockid_t Clock) {
  timespec t{};
  clock_gettime(Clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TStraightforward {
  double Seconds;
  double CpuSeconds;
  double Passes;
};

// The loop the window ran before the engine: PixelColour of every pixel over PlaneX/PlaneY,
// one at a time on one thread. PixelColour is spelt out as its two calls, to count the passes.
TStraightforward RunStraightforward(const TView& View) {
  const double cpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto start = std::chrono::steady_clock::now();
  double passes = 0;
  for (int c = 0; c < PictureSize; ++c) {
    const double x = PlaneX(View.Region, c);
    for (int r = 0; r < PictureSize; ++r) {
      const TEscape e = EscapeCount(x, PlaneY(View.Region, r), View.Limit);
      const TColourValue colour = e.Escaped ? PaletteColour(e.Count) : 0;
      benchmark::DoNotOptimize(colour);
      passes += e.Count;
    }
  }
  return {Seconds(std::chrono::steady_clock::now() - start),
          CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart, passes};
}

TStraightforward Straightforward(const TView& View) {
  static std::map<const TView*, TStraightforward> measured;
  if (!QuickMode()) return RunStraightforward(View);
  auto found = measured.find(&View);
  if (found == measured.end()) found = measured.emplace(&View, RunStraightforward(View)).first;
  return found->second;
}

void BM_Render(benchmark::State& State, const TView& View, bool Shadow = true) {
  SetFloatEnvironment();
  const TStraightforward straight = Straightforward(View);
  TRenderEngine engine(0, Shadow);
  const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    engine.Start(View.Region, View.Limit);
    for (int c = 0; c < PictureSize; ++c) benchmark::DoNotOptimize(engine.Column(c));
  }
  const double pictures = double(State.iterations());
  const double seconds = Seconds(std::chrono::steady_clock::now() - start) / pictures;
  State.counters["engine_ms"] = seconds * 1e3;
  State.counters["engine_cpu_ms"] =
      (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) / pictures * 1e3;
  State.counters["straight_ms"] = straight.Seconds * 1e3;
  State.counters["straight_cpu_ms"] = straight.CpuSeconds * 1e3;
  State.counters["ratio"] = straight.Seconds / seconds;
  State.counters["passes_per_s"] = straight.Passes / seconds;
  State.counters["threads"] = engine.Threads();
  if (const double hz = ClockHz(); hz > 0) {
    State.counters["cycles_per_pass"] = seconds * hz / straight.Passes;
    State.counters["straight_cycles_per_pass"] = straight.Seconds * hz / straight.Passes;
  }
}

// One thread, every fourth column of the boundary-rich view, at a given interleave width; the
// passes are those the straightforward loop would run on the same columns. Cycles per pass come
// from the thread's processor time, which other work on the machine does not stretch.
void BM_Lanes(benchmark::State& State) {
  SetFloatEnvironment();
  const TView& view = bench_views::Boundary;
  const TKernelOptions options{static_cast<int>(State.range(0)), true};
  std::vector<double> ys(PictureSize);
  for (int r = 0; r < PictureSize; ++r) ys[r] = PlaneY(view.Region, r);
  double passes = 0;
  for (int c = 0; c < PictureSize; c += 4) {
    for (int r = 0; r < PictureSize; ++r) {
      passes += EscapeCount(PlaneX(view.Region, c), ys[r], view.Limit).Count;
    }
  }
  std::vector<TColourValue> column(PictureSize);
  const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (auto _ : State) {
    for (int c = 0; c < PictureSize; c += 4) {
      ColourColumn(PlaneX(view.Region, c), ys.data(), PictureSize, view.Limit, column.data(),
                   nullptr, options);
      benchmark::DoNotOptimize(column.data());
    }
  }
  const double seconds = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) / double(State.iterations());
  State.counters["passes_per_s"] = passes / seconds;
  if (const double hz = ClockHz(); hz > 0)
    State.counters["cycles_per_pass"] = seconds * hz / passes;
}

const bool Registered = [] {
  for (const TView& view : Views) {
    benchmark::RegisterBenchmark((std::string("Render/") + view.Name).c_str(),
                                 [&view](benchmark::State& State) { BM_Render(State, view); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(QuickMode() ? 0.2 : 1.0);
  }
  // The same with the shadow restricted to each instruction set this processor runs, and with
  // no shadow at all.
  for (const TView& view : Views) {
    std::vector<std::int64_t> targets = ShadowTargets();
    targets.push_back(NoShadow);
    for (const std::int64_t target : targets) {
      const std::string name = std::string("Render/") + view.Name + "/" +
                               (target == NoShadow ? "exact" : ShadowTargetName(target));
      benchmark::RegisterBenchmark(name.c_str(),
                                   [&view, target](benchmark::State& State) {
                                     RestrictShadowTarget(target == NoShadow ? 0 : target);
                                     BM_Render(State, view, target != NoShadow);
                                     RestrictShadowTarget(0);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(QuickMode() ? 0.2 : 1.0);
    }
  }
  benchmark::RegisterBenchmark("Lanes/boundary/5000", BM_Lanes)
      ->DenseRange(1, MaxLanes)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
