// Where a picture's work lies, estimated before the render by a sparse pre-pass, and the time
// left that follows from it; showing the estimate is left to the progress bar.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/band_engine.h"
#include "core/region.h"

// The estimated cost of every band of a picture, each band cut into slices of SliceColumns
// columns (the last one narrower), in the order the band engine hands out its work: band after
// band, and within a band from the left column to the right. Consecutive bands may share one row
// of costs (a group), each band taking the share its rows have of the group's, so that the map of
// a picture of many thin bands stays small. The unit does not matter, only how the costs compare.
class TWorkMap {
 public:
  TWorkMap() = default;
  // Costs holds one cost per slice of each group: group g's slice s at Costs[g * Slices + s],
  // where Slices is Width / SliceColumns rounded up. GroupBands[g] is the number of bands in
  // group g, in order; empty, every band is a group of its own.
  TWorkMap(std::vector<TBand> Bands, std::int32_t Width, std::int32_t SliceColumns,
           std::vector<double> Costs, std::vector<std::size_t> GroupBands = {});

  double Total() const { return Total_; }

  // The cost of the work done when the engine has coloured PixelsDone pixels: the bands before
  // wholly, then the columns of the next band from the left, a slice's cost spread evenly over
  // its columns.
  double Done(std::uint64_t PixelsDone) const;

 private:
  std::vector<TBand> Bands_;
  std::int32_t Width_ = 0;
  std::int32_t SliceColumns_ = 1;
  std::int32_t Slices_ = 0;
  std::vector<double> Costs_;
  std::vector<std::size_t> GroupOf_;  // each band's group
  std::vector<double> Share_;         // each band's share of its group's costs
  std::vector<double> BandsBefore_;   // the cost of the bands before each band
  double Total_ = 0;
};

// Consecutive bands grouped so that the groups times the slices of Width stay near a quarter of a
// million cells (a few MiB however the picture is shaped): each entry is the number of bands in a
// group, each group but the last having at least the rows that takes. Every band is a group of
// its own wherever that fits.
std::vector<std::size_t> GroupBands(const std::vector<TBand>& Bands, std::int32_t Width);

// The rate of a render's first moments is mostly its start (its threads, the first use of its
// pages and code: 10 to 30 ms here), which made the first reading of a 7-second render say 16
// seconds: no time left is given before this much of the work's time has gone.
inline constexpr double EstimateAfterSeconds = 0.25;

// ElapsedSeconds * (TotalCost - DoneCost) / DoneCost: the time left if the rest of the work goes
// at the rate the work done went. Negative (unknown) while no work is done or before
// EstimateAfterSeconds; 0 once all is done.
double TimeLeft(double ElapsedSeconds, double DoneCost, double TotalCost);

// The step by which the pre-pass goes through its Count slices, the k-th taken being slice
// k * step mod Count: coprime with Count, so that each is taken once, and near 0.618 Count (the
// golden ratio's fraction), so that slices taken one after another lie far apart and any run of
// them is spread over the whole picture.
std::size_t PrePassStride(std::size_t Count);

// The pre-pass colours one column in every PrePassColumnStep of each band, whole. Whole, because
// the kernel colours a column's points together, several orbits in the lanes of its vector units,
// refilling a lane as its point is decided: a column of a handful of points keeps a lane busy with
// its longest orbit while the others idle, where the render's columns of a band keep the lanes
// full, so a sparse column made the picture's long orbits look far dearer beside its short ones
// than they are (and a sparse column cannot take up its neighbour's cycle as the render's pixels
// do).
inline constexpr std::int32_t PrePassColumnStep = 128;

// Estimates the work of the picture of Region at Limit, Width x Height, in Bands as the band
// engine will render them, by colouring a sparse grid of its own pixels (the middle column of
// every slice of PrePassColumnStep columns, every row of each group of bands) with the render's own
// kernel on Threads workers (0: one per hardware thread). Runs of a group's slices are timed in
// processor time, so that other programs sharing the processor do not count, each run colouring
// enough points that the clock's own cost, measured and taken off, is small beside them. Each
// worker's first column is coloured once untimed before, as the kernel's first use costs far more,
// and the runs are taken in an order that strides over the picture. The pixels coloured are thrown
// away: the picture is rendered apart from them. Empty when Stopped, asked every few milliseconds,
// said to stop.
std::optional<TWorkMap> EstimateWork(const TRegion& Region, std::int32_t Limit, std::int32_t Width,
                                     std::int32_t Height, const std::vector<TBand>& Bands,
                                     unsigned Threads, const std::function<bool()>& Stopped);
