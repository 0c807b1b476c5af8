// Computes a picture's colours on worker threads, column by column, exactly as PixelColour over
// the PlaneX/PlaneY mapping; showing them is left to the caller.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/escape.h"
#include "core/region.h"

// One caller thread drives an engine: Start, ColumnReady, WaitForColumn, Column and Cancel are
// not to be called from several threads at once.
class TRenderEngine {
 public:
  // Threads 0 means one worker per hardware thread.
  explicit TRenderEngine(unsigned Threads = 0);
  ~TRenderEngine();
  TRenderEngine(const TRenderEngine&) = delete;
  TRenderEngine& operator=(const TRenderEngine&) = delete;

  // Begins a picture of Region at IterLimit, first stopping any picture still in progress.
  void Start(const TRegion& Region, std::int32_t IterLimit);

  // True once column Column of the current picture can be read without waiting.
  bool ColumnReady(int Column) const;

  // Waits at most Timeout for column Column; true when it is ready. Lets an event loop sleep
  // instead of spinning, which would take a core from the workers.
  bool WaitForColumn(int Column, std::chrono::milliseconds Timeout);

  // The PictureSize colours of column Column, row 0 first; waits until they are computed. After
  // Cancel, a column that was not finished is computed on the calling thread.
  const TColourValue* Column(int Column);

  // Stops the picture in progress and waits for the workers to leave it, which takes them a
  // few dozen passes at most; the columns finished so far stay readable.
  void Cancel();

  unsigned Threads() const { return static_cast<unsigned>(Workers_.size()); }

 private:
  void Work();
  // Asks the workers to stop and waits until none is inside a picture; Lock holds Mutex_.
  void StopWorkers(std::unique_lock<std::mutex>& Lock);

  std::mutex Mutex_;
  std::condition_variable WorkChanged_;  // a new picture, or the end of the engine
  std::condition_variable ColumnDone_;   // a column finished, or the picture was cancelled
  std::condition_variable Idle_;         // no worker is inside a picture any more
  std::uint64_t Picture_ = 0;            // counts the pictures started
  unsigned Busy_ = 0;                    // workers inside a picture
  bool Quit_ = false;
  bool Cancelled_ = true;  // no worker will finish the columns that are not ready

  std::atomic<bool> Stop_{false};
  std::atomic<int> NextColumn_{PictureSize};
  std::array<std::atomic<bool>, PictureSize> Ready_{};

  // Written only while no worker is inside a picture.
  std::int32_t IterLimit_ = 0;
  std::array<double, PictureSize> Xs_{};
  std::array<double, PictureSize> Ys_{};
  std::vector<TColourValue> Colours_;

  std::vector<std::thread> Workers_;
};

// The whole picture, column-major (the colour of column c, row r at c * PictureSize + r).
std::vector<TColourValue> RenderPicture(const TRegion& Region, std::int32_t IterLimit,
                                        unsigned Threads = 0);
