// Computes pictures of any width and height band by band: a band is a run of whole rows, coloured
// by every worker as short columns exactly as PixelColour over the rectangle mapping, and kept
// only until the caller has taken it, so that memory stays near a few bands whatever the size.
// Storing or showing the bands is left to the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/band_memory.h"
#include "core/column_painter.h"
#include "core/escape.h"
#include "core/picture_workers.h"
#include "core/region.h"

struct TBand {
  std::int32_t FirstRow;  // 0 is the picture's top row
  std::int32_t Rows;      // 1 or more
};

// A band holds about this many pixels, so that its colours take a few MiB at any width; but never
// fewer than MinBandRows rows (when the picture has them), so that the columns the kernel works
// on stay long enough to fill its lanes and to pass proofs from pixel to pixel. Only a picture so
// wide that MinBandRows rows would pass MaxBandPixels has shorter bands, of as many rows as fit
// (one at least): three such bands held at once must still take a few MiB, not a hundred.
inline constexpr std::int64_t BandPixels = std::int64_t{1} << 20;
inline constexpr std::int32_t MinBandRows = 8;
inline constexpr std::int64_t MaxBandPixels = BandPixels * 2;

// Splits the Count rows from First into bands of BandPixels pixels or so (see above), for a
// picture Width wide: listed from the top band down, or from the bottom band up when BottomUp. Each
// band's own rows run from the top down either way.
std::vector<TBand> SplitIntoBands(std::int32_t First, std::int32_t Count, std::int32_t Width,
                                  bool BottomUp);

// One caller thread drives an engine. The caller takes the bands in the order they were listed
// and releases each when it is done with it; the workers run at most HeldBands bands ahead of
// the oldest band not yet released.
class TBandEngine {
 public:
  static constexpr std::size_t HeldBands = 3;

  // Threads 0 means one worker per hardware thread.
  explicit TBandEngine(unsigned Threads = 0);
  ~TBandEngine();
  TBandEngine(const TBandEngine&) = delete;
  TBandEngine& operator=(const TBandEngine&) = delete;

  // Begins the bands of the picture of Region at IterLimit, Width columns by Height rows (each 1
  // or more; the bands' rows lie inside it), over the mapping of PlaneX(Region, c, Width) and
  // PlaneY(Region, r, Width, Height); first stops any picture still in progress.
  void Start(const TRegion& Region, std::int32_t IterLimit, std::int32_t Width, std::int32_t Height,
             std::vector<TBand> Bands);

  // The same for a picture whose columns Painter colours, such as a deep one (core/deep/).
  void Start(std::shared_ptr<const TColumnPainter> Painter, std::int32_t Width, std::int32_t Height,
             std::vector<TBand> Bands);

  // Waits at most Timeout for band Index; true when it is complete.
  bool WaitForBand(std::size_t Index, std::chrono::milliseconds Timeout);

  // The colours of a complete band, column by column: column c's Rows colours, top row first, at
  // Band(Index) + c * Rows. Readable until the band is released.
  const TColourValue* Band(std::size_t Index) const;

  // Hands band Index's memory on to a later band; bands are released in order.
  void ReleaseBand(std::size_t Index);

  // Pixels coloured so far in the current picture, over all its bands.
  std::uint64_t PixelsDone() const { return PixelsDone_.load(std::memory_order_relaxed); }

  // Stops the picture in progress and waits for the workers to leave it, which takes them a few
  // dozen passes at most. Complete bands not yet released stay readable.
  void Cancel();

  unsigned Threads() const { return Workers_.Threads(); }

 private:
  // Sets the bands and their memory for a picture Width wide; called inside Workers_.Restart.
  void PrepareBands(std::int32_t Width, std::int32_t Height, std::vector<TBand> Bands);
  // One worker's share of the current picture.
  void Work(const std::atomic<bool>& Stop);
  // Colours one chunk of columns of one band; false when stopped.
  bool ColourChunk(std::uint64_t Item, const std::atomic<bool>& Stop, class TShadowGauge& Gauge);
  // Wakes the caller waiting for a band and the workers waiting for a band's memory, once the
  // workers are told to stop.
  void WakeOnStop();
  TColourValue* Slot(std::size_t Band) const;

  std::mutex Mutex_;
  std::condition_variable BandDone_;   // a band completed, or the picture was stopped
  std::condition_variable SlotFreed_;  // a band was released, or the picture was stopped

  std::atomic<std::uint64_t> NextItem_{0};
  std::atomic<std::size_t> Released_{0};  // bands released, all before the rest
  std::atomic<std::uint64_t> PixelsDone_{0};

  // Written only while no worker is inside a picture (Workers_.Restart). A work item is one chunk
  // of ColumnsPerChunk_ columns of one band; item i is chunk i % Chunks_ of band i / Chunks_.
  std::int32_t Width_ = 0;
  std::int32_t IterLimit_ = 0;
  std::int32_t FirstRow_ = 0;  // the topmost row of any band: Ys_[0] is its
  std::vector<TBand> Bands_;
  std::int32_t ColumnsPerChunk_ = 1;
  std::uint64_t Chunks_ = 0;
  std::uint64_t Items_ = 0;
  TRegion Region_{};
  std::vector<double> Ys_;
  std::shared_ptr<const TColumnPainter> Painter_;  // null for the plane picture of Region_
  std::unique_ptr<std::atomic<std::uint64_t>[]> ChunksDone_;  // one count a band
  std::size_t SlotPixels_ = 0;
  std::vector<TBandMemory> Slots_;  // HeldBands of them

  // Last, so that the workers stop before anything they read is destroyed.
  TPictureWorkers Workers_;
};
