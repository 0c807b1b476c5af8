// Computes a picture's colours on worker threads, column by column, exactly as PixelColour over
// the PlaneX/PlaneY mapping; showing or storing them is left to the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/escape.h"
#include "core/picture_workers.h"
#include "core/region.h"

// One caller thread drives an engine: Start, ColumnReady, WaitForColumn, Column and Cancel are
// not to be called from several threads at once.
class TRenderEngine {
 public:
  // Threads 0 means one worker per hardware thread. Shadow false leaves out the double shadow of
  // the orbits (TKernelOptions::Shadow), to measure what it gains.
  explicit TRenderEngine(unsigned Threads = 0, bool Shadow = true);
  ~TRenderEngine();
  TRenderEngine(const TRenderEngine&) = delete;
  TRenderEngine& operator=(const TRenderEngine&) = delete;

  // Begins the window's picture of Region at IterLimit, PictureSize pixels square, in the
  // engine's own storage; first stops any picture still in progress.
  void Start(const TRegion& Region, std::int32_t IterLimit);

  // Begins a picture Pixels pixels square (1 or more) over the mapping for that size, written
  // into the caller's Out: column c at Out + c * Pixels, row 0 first. Out holds Pixels * Pixels
  // colours and must last until the next Start or the engine's end.
  void Start(const TRegion& Region, std::int32_t IterLimit, std::int32_t Pixels, TColourValue* Out);

  // The side of the current picture in pixels.
  int Pixels() const { return Pixels_; }

  // True once column Column of the current picture can be read without waiting.
  bool ColumnReady(int Column) const;

  // Waits at most Timeout for column Column; true when it is ready. Lets an event loop sleep
  // instead of spinning, which would take a core from the workers.
  bool WaitForColumn(int Column, std::chrono::milliseconds Timeout);

  // The Pixels() colours of column Column, row 0 first; waits until they are computed. After
  // Cancel, a column that was not finished is computed on the calling thread.
  const TColourValue* Column(int Column);

  // Stops the picture in progress and waits for the workers to leave it, which takes them a
  // few dozen passes at most; the columns finished so far stay readable.
  void Cancel();

  unsigned Threads() const { return Workers_.Threads(); }

 private:
  // One worker's share of the current picture.
  void Work(const std::atomic<bool>& Stop);

  std::mutex Mutex_;
  std::condition_variable ColumnDone_;  // a column finished, or the picture was cancelled
  bool Shadow_ = true;
  bool Cancelled_ = true;  // no worker will finish the columns that are not ready

  std::atomic<int> NextColumn_{PictureSize};

  // Written only while no worker is inside a picture (Workers_.Restart). Each array has one entry
  // a column or row; they are reallocated only when the picture's size changes.
  int Pixels_ = PictureSize;
  std::int32_t IterLimit_ = 0;
  std::vector<std::atomic<bool>> Ready_;
  std::vector<double> Xs_;
  std::vector<double> Ys_;
  TColourValue* Out_ = nullptr;
  std::vector<TColourValue> Colours_;  // the window's picture

  // Last, so that the workers stop before anything they read is destroyed.
  TPictureWorkers Workers_;
};

// The engine's current picture, Engine.Pixels() square and column-major, every column read
// through Column (waiting for it, or computing it after a cancel).
std::vector<TColourValue> CopyPicture(TRenderEngine& Engine);

// The whole picture, column-major (the colour of column c, row r at c * PictureSize + r).
std::vector<TColourValue> RenderPicture(const TRegion& Region, std::int32_t IterLimit,
                                        unsigned Threads = 0);
