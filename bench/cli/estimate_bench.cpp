// Measures the progress bar's estimate of the time left against the truth: for each view of
// bench/views.h it runs the pre-pass, then renders the picture on every thread (rows thrown away,
// no file), noting after every wait what the bar would say; once the render is over it prints the
// total that the estimate predicted at 10, 25, 50 and 75 % of the render's time against the real
// total, the worst error from 10 % of the time on, and what the pre-pass cost; and the worst error
// from 10 % on had the rate been read in the process's processor time, which load from other
// programs does not change, so that it shows what the work map itself gets wrong.
//
//   ostrilo_estimate_bench [SIZE [VIEW...]]   (default 4000, as 4000 x 4000; every view but deep)
#include <time.h>
#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/views.h"
#include "cli/arguments.h"
#include "cli/band_render.h"
#include "cli/picture_writer.h"
#include "cli/work_estimate.h"
#include "core/band_engine.h"

namespace {

// The deep view takes minutes at 4000 x 4000: it is measured only when named.
const TBenchView Views[] = {
    bench_views::Default1000, bench_views::Default10000, bench_views::Interior,
    bench_views::Boundary,    bench_views::MiniBrot,     bench_views::Escaping,
};
const TBenchView Named[] = {
    bench_views::Default1000, bench_views::Default10000, bench_views::Interior,
    bench_views::Boundary,    bench_views::MiniBrot,     bench_views::Escaping,
    bench_views::Deep,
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
  double Left;       // negative while unknown
  double Processor;  // the process's processor seconds since the render began
  double Done;       // the share of the estimated work done
};

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t size = argc > 1 ? std::atoi(argv[1]) : 4000;
  std::vector<TBenchView> views;
  for (int i = 2; i < argc; ++i) {
    for (const TBenchView& view : Named) {
      if (std::string(view.Name) == argv[i]) views.push_back(view);
    }
  }
  if (argc <= 2) views.assign(std::begin(Views), std::end(Views));
  std::printf("%d x %d pixels; predicted total = elapsed + estimated time left\n\n", size, size);
  std::printf(
      "| View | Render | Pre-pass | 10 %% | 25 %% | 50 %% | 75 %% | Worst from 10 %% | "
      "Worst in processor time |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const TBenchView& view : views) {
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
    const double processorStart = ProcessSeconds();
    RenderRows(request, rows, writer, [&](std::int32_t Done) {
      const double elapsed = Since(start);
      const double done = work->Done(std::uint64_t(Done) * std::uint64_t(size));
      samples.push_back({elapsed, TimeLeft(elapsed, done, work->Total()),
                         ProcessSeconds() - processorStart, done / work->Total()});
      return true;
    });
    const double total = Since(start);
    const double processor = ProcessSeconds() - processorStart;
    // The error of the total predicted by Sample, as a share of the real total.
    const auto error = [&](const TSample& Sample) {
      return Sample.Left < 0 ? NAN : (Sample.Elapsed + Sample.Left) / total - 1;
    };

    std::string row;
    for (const double share : {0.10, 0.25, 0.50, 0.75}) {
      const auto at = std::find_if(samples.begin(), samples.end(), [&](const TSample& Sample) {
        return Sample.Elapsed >= share * total;
      });
      const double atError = at == samples.end() ? NAN : error(*at) * 100;
      char cell[32];
      // "none": the bar gives no time left yet.
      if (std::isnan(atError))
        std::snprintf(cell, sizeof cell, " none |");
      else
        std::snprintf(cell, sizeof cell, " %+.0f %% |", atError);
      row += cell;
    }
    // The same error in processor time, which other programs sharing the processors do not
    // change: what the work map alone gets wrong.
    const auto processorError = [&](const TSample& Sample) {
      return Sample.Done > 0 ? Sample.Processor / Sample.Done / processor - 1 : NAN;
    };
    double worst = 0, worstProcessor = 0;
    for (const TSample& sample : samples) {
      if (sample.Elapsed < 0.10 * total) continue;
      if (std::fabs(error(sample)) > std::fabs(worst)) worst = error(sample);
    }
    for (const TSample& sample : samples) {
      if (sample.Processor < 0.10 * processor) continue;
      if (std::fabs(processorError(sample)) > std::fabs(worstProcessor))
        worstProcessor = processorError(sample);
    }
    std::printf("| %s | %.1f s | %.2f s (%.1f %%) |%s %+.0f %% | %+.0f %% |\n", view.Name, total,
                prePass, prePass / total * 100, row.c_str(), worst * 100, worstProcessor * 100);
    std::fflush(stdout);
  }
  return 0;
}
