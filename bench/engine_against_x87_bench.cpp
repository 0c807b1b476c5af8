// The render engine on one thread, computing in the core's own double-extended type, against the
// straightforward per-pixel loop computed with the x87 unit, on two boundary views. In the soft
// build (OSTRILO_SOFT_FLOAT80) this is the software type's engine against the x87 loop, the
// figure that tells how much slower a processor without the x87 draws; in the release build it
// is the x87 engine against the same loop.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "bench/views.h"
#include "core/escape.h"
#include "core/escape_orbit.h"
#include "core/extended.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/render_engine.h"

#if LDBL_MANT_DIG == 64

namespace {

const TBenchView BoundaryViews[] = {bench_views::Boundary, bench_views::Escaping};

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The picture's coordinates, worked out once in the core's arithmetic, so that neither side is
// timed on the mapping.
struct TCoordinates {
  std::vector<double> Xs;
  std::vector<double> Ys;
};

TCoordinates CoordinatesOf(const TRegion& Region) {
  TCoordinates c{std::vector<double>(PictureSize), std::vector<double>(PictureSize)};
  for (int i = 0; i < PictureSize; ++i) {
    c.Xs[i] = PlaneX(Region, i);
    c.Ys[i] = PlaneY(Region, i);
  }
  return c;
}

// PixelColour of every pixel, one at a time, with the x87 unit's long double; returns the passes.
double X87Loop(const TCoordinates& Points, std::int32_t Limit) {
  double passes = 0;
  for (const double x : Points.Xs) {
    for (const double y : Points.Ys) {
      const TOrbitEnd<long double> end = EscapeOrbit<long double>(x, y, Limit);
      const TColourValue colour = end.Escaped ? PaletteColour(end.Count) : 0;
      benchmark::DoNotOptimize(colour);
      passes += end.Count;
    }
  }
  return passes;
}

// Both in turn in every iteration, so that the ratio is taken under the same conditions; the
// process's processor time is measured (the engine's worker computes while this thread waits),
// which other work on the machine does not stretch. The passes are the loop's, so that both
// rates count the same work.
void BM_EngineAgainstX87Loop(benchmark::State& State, const TBenchView& View) {
  SetFloatEnvironment();
  const TCoordinates points = CoordinatesOf(View.Region);
  TRenderEngine engine(1);
  double engineSeconds = 0;
  double loopSeconds = 0;
  double passes = 0;
  for (auto _ : State) {
    const double t0 = ProcessSeconds();
    engine.Start(View.Region, View.Limit);
    for (int c = 0; c < PictureSize; ++c) benchmark::DoNotOptimize(engine.Column(c));
    const double t1 = ProcessSeconds();
    passes = X87Loop(points, View.Limit);
    const double t2 = ProcessSeconds();
    engineSeconds += t1 - t0;
    loopSeconds += t2 - t1;
  }
  const double pictures = double(State.iterations());
  State.counters["engine_ms"] = engineSeconds / pictures * 1e3;
  State.counters["x87_loop_ms"] = loopSeconds / pictures * 1e3;
  State.counters["engine_passes_per_s"] = passes * pictures / engineSeconds;
  State.counters["x87_loop_passes_per_s"] = passes * pictures / loopSeconds;
  // Above 1 the engine is the faster.
  State.counters["engine_speed_over_x87_loop"] = loopSeconds / engineSeconds;
}

const bool Registered = [] {
  const std::string arithmetic = ExtendedIsSoftware ? "Soft" : "X87";
  for (const TBenchView& view : BoundaryViews) {
    benchmark::RegisterBenchmark((arithmetic + "EngineAgainstX87Loop/" + view.Name).c_str(),
                                 BM_EngineAgainstX87Loop, view)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  return true;
}();

}  // namespace

#endif
