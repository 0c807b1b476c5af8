#include "core/band_engine.h"

#include <algorithm>

#include "core/column_kernel.h"

namespace {
// A work item holds about this many pixels: enough that taking one costs nothing beside its
// work, few enough that the last items of a band keep every worker busy.
constexpr std::int64_t ChunkPixels = 4096;
}  // namespace

std::vector<TBand> SplitIntoBands(std::int32_t First, std::int32_t Count, std::int32_t Width,
                                  bool BottomUp) {
  const std::int64_t width = std::max(Width, 1);
  const std::int64_t fitting = std::max<std::int64_t>(1, MaxBandPixels / width);
  const std::int64_t rows = std::clamp<std::int64_t>(
      std::min(std::max<std::int64_t>(BandPixels / width, MinBandRows), fitting), 1,
      std::max(Count, 1));
  std::vector<TBand> bands;
  bands.reserve(std::size_t((Count + rows - 1) / rows));
  if (BottomUp) {
    for (std::int64_t end = std::int64_t{First} + Count; end > First; end -= rows) {
      const std::int64_t start = std::max<std::int64_t>(First, end - rows);
      bands.push_back({std::int32_t(start), std::int32_t(end - start)});
    }
  } else {
    for (std::int64_t start = First; start < std::int64_t{First} + Count; start += rows) {
      const std::int64_t end = std::min<std::int64_t>(std::int64_t{First} + Count, start + rows);
      bands.push_back({std::int32_t(start), std::int32_t(end - start)});
    }
  }
  return bands;
}

TBandEngine::TBandEngine(unsigned Threads)
    : Slots_(HeldBands),
      Workers_(
          Threads, [this](const std::atomic<bool>& Stop) { Work(Stop); },
          [this] { WakeOnStop(); }) {}

TBandEngine::~TBandEngine() = default;

void TBandEngine::WakeOnStop() {
  // Taking the lock orders these notifications after a waiter's test of the stop flag.
  { std::lock_guard sync(Mutex_); }
  SlotFreed_.notify_all();
  BandDone_.notify_all();
}

void TBandEngine::Start(const TRegion& Region, std::int32_t IterLimit, std::int32_t Width,
                        std::int32_t Height, std::vector<TBand> Bands) {
  Workers_.Restart([&] {
    PrepareBands(Width, Height, std::move(Bands));
    Painter_.reset();
    IterLimit_ = IterLimit;
    Region_ = Region;
    const std::int32_t last = FirstRow_ + std::int32_t(Ys_.size());
    for (std::int32_t r = FirstRow_; r < last; ++r)
      Ys_[std::size_t(r - FirstRow_)] = PlaneY(Region, r, Width, Height);
  });
}

void TBandEngine::Start(std::shared_ptr<const TColumnPainter> Painter, std::int32_t Width,
                        std::int32_t Height, std::vector<TBand> Bands) {
  Workers_.Restart([&] {
    PrepareBands(Width, Height, std::move(Bands));
    Painter_ = std::move(Painter);
    Ys_.clear();
  });
}

void TBandEngine::PrepareBands(std::int32_t Width, std::int32_t Height, std::vector<TBand> Bands) {
  Width_ = Width;
  Bands_ = std::move(Bands);
  std::int32_t first = Height, last = 0, tallest = 1;
  for (const TBand& band : Bands_) {
    first = std::min(first, band.FirstRow);
    last = std::max(last, band.FirstRow + band.Rows);
    tallest = std::max(tallest, band.Rows);
  }
  FirstRow_ = first;
  Ys_.resize(std::size_t(std::max(last - first, 0)));

  ColumnsPerChunk_ = std::int32_t(std::clamp<std::int64_t>(ChunkPixels / tallest, 1, Width));
  Chunks_ = std::uint64_t((Width + ColumnsPerChunk_ - 1) / ColumnsPerChunk_);
  Items_ = Chunks_ * Bands_.size();
  ChunksDone_ = std::make_unique<std::atomic<std::uint64_t>[]>(Bands_.size());
  const std::size_t slotPixels = std::size_t(tallest) * std::size_t(Width);
  if (slotPixels != SlotPixels_) {
    SlotPixels_ = slotPixels;
    // Left uncleared. Only the slots this picture fills are made resident now.
    for (std::size_t i = 0; i < Slots_.size(); ++i)
      Slots_[i] = AllocateBandMemory(slotPixels, i < Bands_.size());
  }
  NextItem_.store(0, std::memory_order_relaxed);
  Released_.store(0, std::memory_order_relaxed);
  PixelsDone_.store(0, std::memory_order_relaxed);
}

TColourValue* TBandEngine::Slot(std::size_t Band) const {
  return Slots_[Band % HeldBands].get();
}

bool TBandEngine::WaitForBand(std::size_t Index, std::chrono::milliseconds Timeout) {
  const auto complete = [&] {
    return ChunksDone_[Index].load(std::memory_order_acquire) == Chunks_;
  };
  if (complete()) return true;
  std::unique_lock lock(Mutex_);
  BandDone_.wait_for(lock, Timeout, [&] { return complete() || Workers_.Stopping(); });
  return complete();
}

const TColourValue* TBandEngine::Band(std::size_t Index) const {
  return Slot(Index);
}

void TBandEngine::ReleaseBand(std::size_t Index) {
  {
    std::lock_guard lock(Mutex_);
    Released_.store(Index + 1, std::memory_order_release);
  }
  SlotFreed_.notify_all();
}

void TBandEngine::Cancel() {
  Workers_.Stop();
}

bool TBandEngine::ColourChunk(std::uint64_t Item, const std::atomic<bool>& Stop,
                              TShadowGauge& Gauge) {
  const std::size_t index = std::size_t(Item / Chunks_);
  const TBand band = Bands_[index];
  // The band's memory is the one an older band used: wait until the caller has released that.
  if (index >= Released_.load(std::memory_order_acquire) + HeldBands) {
    std::unique_lock lock(Mutex_);
    SlotFreed_.wait(lock, [&] {
      return index < Released_.load(std::memory_order_acquire) + HeldBands ||
             Stop.load(std::memory_order_relaxed);
    });
    if (Stop.load(std::memory_order_relaxed)) return false;
  }

  TKernelOptions options;
  options.Gauge = &Gauge;
  const std::int32_t first = std::int32_t(Item % Chunks_) * ColumnsPerChunk_;
  const std::int32_t end = std::min(Width_, first + ColumnsPerChunk_);
  const double* ys = Ys_.data() + (band.FirstRow - FirstRow_);
  TColourValue* out = Slot(index);
  for (std::int32_t c = first; c < end && Painter_; ++c) {
    if (!Painter_->Paint(c, band.FirstRow, band.Rows, out + std::size_t(c) * std::size_t(band.Rows),
                         Stop)) {
      return false;
    }
  }
  for (std::int32_t c = first; c < end && !Painter_; ++c) {
    // A column's X is formed again for each band rather than kept for the picture: a million
    // columns' Xs would take as much memory as a band, and forming one costs less than a pass.
    if (!ColourColumn(PlaneX(Region_, c, Width_), ys, band.Rows, IterLimit_,
                      out + std::size_t(c) * std::size_t(band.Rows), &Stop, options)) {
      return false;
    }
  }
  PixelsDone_.fetch_add(std::uint64_t(end - first) * std::uint64_t(band.Rows),
                        std::memory_order_relaxed);
  if (ChunksDone_[index].fetch_add(1, std::memory_order_acq_rel) + 1 == Chunks_) {
    // Taking the lock orders this notification after a waiter's test of the count.
    { std::lock_guard sync(Mutex_); }
    BandDone_.notify_all();
  }
  return true;
}

void TBandEngine::Work(const std::atomic<bool>& Stop) {
  // Each worker keeps its own account of how the shadow fares on this picture.
  TShadowGauge gauge;
  // Items are handed out in the order of the bands, the order in which the caller takes them.
  while (!Stop.load(std::memory_order_relaxed)) {
    const std::uint64_t item = NextItem_.fetch_add(1, std::memory_order_relaxed);
    if (item >= Items_ || !ColourChunk(item, Stop, gauge)) break;
  }
}
