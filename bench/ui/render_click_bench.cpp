// Measures a render the way the user meets it, from the click on Zoom until the window shows
// "Completed.", against the engine computing the same picture alone; the difference is what the
// window adds (writing the pixels, 400 updates, the status line).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/views.h"
#include "core/float_env.h"
#include "core/render_engine.h"
#include "tests/support/testkit.h"
#include "toolkit/forms.h"
#include "ui/Main.h"
#include "ui/about.h"

namespace {
const TBenchView Views[] = {
    bench_views::Interior, bench_views::Default1000, bench_views::Boundary,
    bench_views::MiniBrot, bench_views::Escaping,
};

void EngineAlone(benchmark::State& State, const TBenchView& View) {
  TRenderEngine engine;
  for (auto _ : State) {
    engine.Start(View.Region, View.Limit);
    for (int c = 0; c < PictureSize; ++c) benchmark::DoNotOptimize(engine.Column(c));
  }
}

void ClickToCompleted(benchmark::State& State, const TBenchView& View) {
  MainForm->NewRegionX = View.Region.X;
  MainForm->NewRegionY = View.Region.Y;
  MainForm->NewRegionSize = View.Region.Size;
  MainForm->Edit3->SetText(std::to_string(View.Limit));
  for (auto _ : State) {
    MainForm->Zoom->Click();
    if (MainForm->STS->Caption() != "Completed.") State.SkipWithError("render did not complete");
  }
}
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  SetFloatEnvironment();
  TApplication application(argc, argv);
  Application->CreateForm(MainForm);
  Application->CreateForm(AboutBox);
  testkit::ProcessEvents();
  for (const TBenchView& view : Views) {
    benchmark::RegisterBenchmark((std::string("engine/") + view.Name).c_str(), EngineAlone, view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("click/") + view.Name).c_str(), ClickToCompleted,
                                 view)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
