// Measures a render the way the user meets it, from the click on Zoom until the window shows
// "Completed.", against the engine computing the same picture alone; the difference is what the
// window adds (writing the pixels, 400 updates, the status line).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/float_env.h"
#include "core/render_engine.h"
#include "tests/support/testkit.h"
#include "toolkit/application.h"
#include "toolkit/forms.h"
#include "ui/Main.h"
#include "ui/about.h"

namespace {
struct TBenchView {
  const char* Name;
  TRegion Region;
  std::int32_t Limit;
};

const TBenchView Views[] = {
    {"interior/10000", {-0.9, -0.3, 0.6}, 10000},
    {"default/1000", DefaultRegion, 1000},
    {"boundary/5000", {-0.748, 0.095, 0.006}, 5000},
    {"minibrot/5000", {-1.77, -0.015, 0.03}, 5000},
    {"escaping/5000", {-0.7454, 0.113, 0.0006}, 5000},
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
