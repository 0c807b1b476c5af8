#include "cli/work_estimate.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>

#include "core/column_kernel.h"
#include "core/picture_workers.h"

namespace {
// How often the caller is asked whether to stop while the pre-pass runs: short, as a small
// picture's pre-pass takes less than this.
constexpr std::chrono::milliseconds PollInterval{1};

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// About the most cells (groups of bands times slices) a work map holds: 2 MiB of costs, whatever
// the picture's shape; a group more may add one row of slices.
constexpr std::uint64_t MaxCells = std::uint64_t(1) << 18;

// The fewest points a timed run of slices colours: enough that the clock's own cost, which a
// hypervisor can make a microsecond and more, is small beside their work.
constexpr std::int32_t MinTimedPoints = 256;

// How many times each cost of timing is measured: its median is kept, as the clock's cost varies
// from reading to reading and a reading may be interrupted.
constexpr int TimingTries = 31;

// A point that escapes at its first pass.
constexpr double FarOutside = 4.0;

// What timing a run of columns costs beyond colouring them, measured on the worker that times
// them: the clock's two readings, which a hypervisor can make a microsecond and more. A sampled
// column is one the render colours too, the start of its kernel included, so nothing else is
// taken off; what is left is never less than the cheapest points would take (those that escape
// at their first pass), so that a run whose reading came out below the clock's usual cost does
// not count as free.
class TColumnTimer {
 public:
  explicit TColumnTimer(const TKernelOptions& Options) {
    std::vector<double> far(MinTimedPoints, FarOutside);
    std::vector<TColourValue> colours(MinTimedPoints);
    const auto colour = [&](std::int32_t Points) {
      ColourColumn(0.0, far.data(), Points, 2, colours.data(), nullptr, Options);
    };
    Clock_ = Median([] {});
    const double one = Median([&] { colour(1); });
    const double many = Median([&] { colour(MinTimedPoints); });
    Point_ = std::max(0.0, (many - one) / double(MinTimedPoints - 1));
  }

  // The seconds of colouring in a run of Points points that took Measured seconds to time.
  double Work(double Measured, double Points) const {
    return std::max(Measured - Clock_, Points * Point_);
  }

 private:
  template <class F>
  static double Median(const F& Timed) {
    double times[TimingTries];
    for (double& time : times) {
      const double start = ThreadSeconds();
      Timed();
      time = ThreadSeconds() - start;
    }
    std::nth_element(times, times + TimingTries / 2, times + TimingTries);
    return times[TimingTries / 2];
  }

  double Clock_ = 0;
  double Point_ = 0;
};
}  // namespace

std::vector<std::size_t> GroupBands(const std::vector<TBand>& Bands, std::int32_t Width) {
  std::uint64_t height = 0;
  for (const TBand& band : Bands) height += std::uint64_t(band.Rows);
  const std::uint64_t slices = (std::uint64_t(Width) + PrePassColumnStep - 1) / PrePassColumnStep;
  // Rows a group needs where the picture is so tall that its slices would pass MaxCells.
  const std::uint64_t minimum = (height * slices + MaxCells - 1) / MaxCells;
  std::vector<std::size_t> groups;
  std::uint64_t rows = 0;
  for (const TBand& band : Bands) {
    if (groups.empty() || rows >= minimum) {
      groups.push_back(0);
      rows = 0;
    }
    ++groups.back();
    rows += std::uint64_t(band.Rows);
  }
  return groups;
}

TWorkMap::TWorkMap(std::vector<TBand> Bands, std::int32_t Width, std::int32_t SliceColumns,
                   std::vector<double> Costs, std::vector<std::size_t> GroupBands)
    : Bands_(std::move(Bands)),
      Width_(Width),
      SliceColumns_(SliceColumns),
      Slices_((Width + SliceColumns - 1) / SliceColumns),
      Costs_(std::move(Costs)) {
  if (GroupBands.empty()) GroupBands.assign(Bands_.size(), 1);
  GroupOf_.reserve(Bands_.size());
  Share_.reserve(Bands_.size());
  BandsBefore_.reserve(Bands_.size());
  std::size_t first = 0;
  for (std::size_t g = 0; g < GroupBands.size(); ++g) {
    double cost = 0;
    for (std::int32_t s = 0; s < Slices_; ++s) cost += Costs_[g * std::size_t(Slices_) + s];
    std::int64_t rows = 0;
    for (std::size_t b = first; b < first + GroupBands[g]; ++b) rows += Bands_[b].Rows;
    for (std::size_t b = first; b < first + GroupBands[g]; ++b) {
      const double share = double(Bands_[b].Rows) / double(rows);
      GroupOf_.push_back(g);
      Share_.push_back(share);
      BandsBefore_.push_back(Total_);
      Total_ += cost * share;
    }
    first += GroupBands[g];
  }
}

double TWorkMap::Done(std::uint64_t PixelsDone) const {
  for (std::size_t b = 0; b < Bands_.size(); ++b) {
    const std::uint64_t pixels = std::uint64_t(Bands_[b].Rows) * std::uint64_t(Width_);
    if (PixelsDone >= pixels) {
      PixelsDone -= pixels;
      continue;
    }
    // Within the band: the columns from the left, as a share of the band's.
    const double columns = double(PixelsDone) / double(Bands_[b].Rows);
    double done = 0;
    const double* costs = Costs_.data() + GroupOf_[b] * std::size_t(Slices_);
    for (std::int32_t s = 0; s < Slices_; ++s) {
      const double first = double(s) * SliceColumns_;
      const double width = std::min<double>(SliceColumns_, Width_ - first);
      if (columns >= first + width) {
        done += costs[s];
      } else {
        done += costs[s] * std::max(0.0, columns - first) / width;
        break;
      }
    }
    return BandsBefore_[b] + done * Share_[b];
  }
  return Total_;
}

std::size_t PrePassStride(std::size_t Count) {
  constexpr double GoldenFraction = 0.6180339887498949;
  std::size_t stride =
      std::max<std::size_t>(1, std::size_t(std::llround(double(Count) * GoldenFraction)));
  while (std::gcd(stride, Count) != 1) ++stride;
  return stride;
}

double TimeLeft(double ElapsedSeconds, double DoneCost, double TotalCost) {
  if (DoneCost >= TotalCost) return 0;
  if (!(DoneCost > 0) || ElapsedSeconds < EstimateAfterSeconds) return -1;
  return ElapsedSeconds * (TotalCost - DoneCost) / DoneCost;
}

std::optional<TWorkMap> EstimateWork(const TRegion& Region, std::int32_t Limit, std::int32_t Width,
                                     std::int32_t Height, const std::vector<TBand>& Bands,
                                     unsigned Threads, const std::function<bool()>& Stopped) {
  const std::int32_t slices = (Width + PrePassColumnStep - 1) / PrePassColumnStep;
  const std::vector<std::size_t> groups = GroupBands(Bands, Width);
  std::vector<std::vector<double>> ys(groups.size());
  std::vector<std::int32_t> groupRows(groups.size());
  // Group g's slices are timed in runs of runSlices[g], its run r being run firstRun[g] + r of
  // the picture.
  std::vector<std::int32_t> runSlices(groups.size());
  std::vector<std::size_t> firstRun(groups.size() + 1);
  for (std::size_t g = 0, b = 0; g < groups.size(); b += groups[g], ++g) {
    // A group's bands lie next to each other, in either order (a BMP file's from the bottom).
    std::int32_t top = Bands[b].FirstRow;
    for (std::size_t k = b; k < b + groups[g]; ++k) {
      groupRows[g] += Bands[k].Rows;
      top = std::min(top, Bands[k].FirstRow);
    }
    // Every row of the group: its columns are coloured whole, as the render colours a band's.
    for (std::int32_t r = top; r < top + groupRows[g]; ++r)
      ys[g].push_back(PlaneY(Region, r, Width, Height));
    const std::int32_t points = std::int32_t(ys[g].size());
    runSlices[g] = std::clamp((MinTimedPoints + points - 1) / points, 1, slices);
    firstRun[g + 1] = firstRun[g] + std::size_t((slices + runSlices[g] - 1) / runSlices[g]);
  }
  const std::size_t runs = firstRun.back();
  std::vector<double> costs(groups.size() * std::size_t(slices));
  // The runs are timed in an order that strides over the whole picture, so that whatever changes
  // the processor's speed during the pre-pass (other programs, a worker starting late, the clock
  // rising) spreads over every band instead of making the first or the last look dear.
  const std::size_t stride = PrePassStride(runs);
  std::atomic<std::size_t> next{0};
  const auto work = [&](const std::atomic<bool>& Stop) {
    TShadowGauge gauge;
    TKernelOptions options;
    options.Gauge = &gauge;
    TColumnTimer timer(options);
    std::vector<TColourValue> colours;
    bool warm = false;
    for (;;) {
      const std::size_t taken = next.fetch_add(1);
      if (taken >= runs) break;
      // In 128 bits, so that the product never wraps, whatever the count.
      const std::size_t run = std::size_t(static_cast<unsigned __int128>(taken) * stride % runs);
      const std::size_t g =
          std::size_t(std::upper_bound(firstRun.begin(), firstRun.end(), run) - firstRun.begin()) -
          1;
      const std::int32_t first = std::int32_t(run - firstRun[g]) * runSlices[g];
      const std::int32_t last = std::min(slices, first + runSlices[g]);
      const std::int32_t points = std::int32_t(ys[g].size());
      colours.resize(ys[g].size());
      const auto colour = [&](std::int32_t Slice) {
        const std::int32_t column = Slice * PrePassColumnStep;
        const std::int32_t width = std::min(PrePassColumnStep, Width - column);
        return ColourColumn(PlaneX(Region, column + width / 2, Width), ys[g].data(), points, Limit,
                            colours.data(), &Stop, options);
      };
      // A worker's first column pays for what the kernel sets up on its first use (its pages,
      // the caches), a hundred times the column's own cost: it is coloured once untimed.
      if (!warm && !colour(first)) break;
      warm = true;
      // The render's worker takes a band's columns in order, its gauge following the shadow's
      // luck on the columns beside; this worker comes from anywhere in the picture, and starts
      // each run as the render starts a band.
      gauge = TShadowGauge{};
      const double start = ThreadSeconds();
      std::int32_t slice = first;
      while (slice < last && colour(slice)) ++slice;
      if (slice < last) break;
      // The run's work shared evenly among its slices, as their points' work per pixel.
      const double sampled = double(last - first) * double(points);
      const double perPoint = timer.Work(ThreadSeconds() - start, sampled) / sampled;
      for (slice = first; slice < last; ++slice) {
        const std::int32_t width = std::min(PrePassColumnStep, Width - slice * PrePassColumnStep);
        costs[g * std::size_t(slices) + std::size_t(slice)] =
            perPoint * double(width) * double(groupRows[g]);
      }
    }
  };
  if (Threads == 0) Threads = std::max(1u, std::thread::hardware_concurrency());
  TPictureWorkers workers(unsigned(std::clamp<std::size_t>(runs, 1, Threads)), work);
  workers.Restart([] {});
  do {
    if (Stopped()) {
      workers.Stop();
      return std::nullopt;
    }
  } while (!workers.WaitForPicture(PollInterval));
  return TWorkMap(Bands, Width, PrePassColumnStep, std::move(costs), groups);
}
