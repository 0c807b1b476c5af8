// Measures the progress bar's estimate of the time left against the truth: for each view it runs
// the pre-pass, then renders the picture on every thread (rows thrown away, no file), noting after
// every wait what the bar would say; once the render is over it prints, at 10, 25 and 50 % of the
// render's time, the total that the new estimate (the pre-pass's work map) and the old one (rows
// done, at the rate so far) predicted, against the real total, and what the pre-pass cost.
//
//   ostrilo_estimate_bench [SIZE]     (default 4000, as 4000 x 4000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/band_render.h"
#include "cli/picture_writer.h"
#include "cli/work_estimate.h"
#include "core/band_engine.h"

namespace {

struct TViewCase {
  const char* Name;
  TRegion Region;
  std::int32_t Limit;
};

const TViewCase Views[] = {
    {"escaping (-0.7454, 0.113, 0.0006) @5000", {-0.7454, 0.113, 0.0006}, 5000},
    {"d (-0.748, 0.095, 0.006) @5000", {-0.748, 0.095, 0.006}, 5000},
    {"mini-brot (-1.77, -0.015, 0.03) @5000", {-1.77, -0.015, 0.03}, 5000},
    {"default (-2.5, -2, 4) @1000", {-2.5, -2, 4}, 1000},
};

// Takes the rows and keeps none of them.
class TDiscard final : public TPictureWriter {
 public:
  bool BottomUp() const override { return false; }
  void AddRow(const TColourValue*) override {}
  void Finish() override {}
};

struct TSample {
  double Elapsed;
  double NewLeft;  // negative while unknown
  double OldLeft;
};

double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t size = argc > 1 ? std::atoi(argv[1]) : 4000;
  std::printf("%d x %d pixels; predicted total = elapsed + estimated time left\n\n", size, size);
  std::printf("| View | Render | Pre-pass | At | Rows-based prediction | Work-map prediction |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const TViewCase& view : Views) {
    TRenderRequest request;
    request.Region = view.Region;
    request.Limit = view.Limit;
    request.Width = request.Height = size;
    const TRowRange rows{0, size};
    TDiscard writer;
    const std::vector<TBand> bands = SplitIntoBands(0, size, size, writer.BottomUp());

    const auto prePassStart = std::chrono::steady_clock::now();
    const std::optional<TWorkMap> work =
        EstimateWork(view.Region, view.Limit, size, size, bands, 0, [] { return false; });
    const double prePass = Since(prePassStart);

    std::vector<TSample> samples;
    const auto start = std::chrono::steady_clock::now();
    RenderRows(request, rows, writer, [&](std::int32_t Done) {
      const double elapsed = Since(start);
      const double done = work->Done(std::uint64_t(Done) * std::uint64_t(size));
      const double oldLeft = Done > 0 ? elapsed * double(size - Done) / double(Done) : -1;
      samples.push_back({elapsed, TimeLeft(elapsed, done, work->Total()), oldLeft});
      return true;
    });
    const double total = Since(start);

    for (const double share : {0.10, 0.25, 0.50}) {
      const TSample* at = nullptr;
      for (const TSample& sample : samples) {
        if (sample.Elapsed >= share * total) {
          at = &sample;
          break;
        }
      }
      if (at == nullptr) continue;
      const auto predicted = [&](double Left) {
        if (Left < 0) return std::string("unknown");
        const double whole = at->Elapsed + Left;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f s (%+.0f %%)", whole, (whole / total - 1) * 100);
        return std::string(text);
      };
      char head[160];
      std::snprintf(head, sizeof head, "| %s | %.1f s | %.2f s (%.1f %%) | %.0f %% |", view.Name,
                    total, prePass, prePass / total * 100, share * 100);
      std::printf("%s %s | %s |\n", head, predicted(at->OldLeft).c_str(),
                  predicted(at->NewLeft).c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
