/*
 * Colours a picture on worker threads, column by column. Start resets the per-picture state inside
 * Workers_.Restart. Workers then claim columns from the shared NextColumn_ counter and publish
 * each finished column with a release store to Ready_ plus a notification. Readers wait on
 * ColumnDone_ under Mutex_. Cancel stops the workers and then sets Cancelled_, so waiting readers
 * wake and colour the unfinished columns themselves.
 */
#include "core/render_engine.h"

#include <algorithm>

#include "core/column_kernel.h"

TRenderEngine::TRenderEngine(unsigned Threads, bool Shadow)
    : Shadow_(Shadow),
      Ready_(PictureSize),
      Xs_(PictureSize),
      Ys_(PictureSize),
      Colours_(std::size_t{PictureSize} * PictureSize),
      Workers_(Threads, [this](const std::atomic<bool>& Stop) { Work(Stop); }) {
  Out_ = Colours_.data();
}

TRenderEngine::~TRenderEngine() = default;

void TRenderEngine::Start(const TRegion& Region, std::int32_t IterLimit) {
  Start(Region, IterLimit, PictureSize, Colours_.data());
}

void TRenderEngine::Start(const TRegion& Region, std::int32_t IterLimit, std::int32_t Pixels,
                          TColourValue* Out) {
  Workers_.Restart([&] {
    // Ready_ is replaced by a new vector rather than resized or assigned, because std::atomic
    // cannot be copied.
    if (Pixels != Pixels_) {
      Pixels_ = Pixels;
      Ready_ = std::vector<std::atomic<bool>>(std::size_t(Pixels));
      Xs_.assign(std::size_t(Pixels), 0);
      Ys_.assign(std::size_t(Pixels), 0);
    }
    Out_ = Out;
    IterLimit_ = IterLimit;
    // Each index i gives column i's plane x and row i's plane y, since the picture is square.
    for (int i = 0; i < Pixels; ++i) {
      Xs_[i] = PlaneX(Region, i, Pixels);
      Ys_[i] = PlaneY(Region, i, Pixels);
      Ready_[i].store(false, std::memory_order_relaxed);
    }
    NextColumn_.store(0, std::memory_order_relaxed);
    Cancelled_ = false;
  });
}

bool TRenderEngine::ColumnReady(int Column) const {
  return Ready_[Column].load(std::memory_order_acquire);
}

bool TRenderEngine::WaitForColumn(int Column, std::chrono::milliseconds Timeout) {
  if (ColumnReady(Column)) return true;
  std::unique_lock lock(Mutex_);
  // The predicate also wakes on Cancelled_, so the final ColumnReady test returns false for a
  // cancelled column that was never finished.
  return ColumnDone_.wait_for(lock, Timeout, [&] { return ColumnReady(Column) || Cancelled_; }) &&
         ColumnReady(Column);
}

const TColourValue* TRenderEngine::Column(int Column) {
  // Columns are stored one after another: with Pixels_ 512, column 3 starts at Out_ + 1536.
  TColourValue* out = Out_ + std::size_t(Column) * std::size_t(Pixels_);
  if (ColumnReady(Column)) return out;
  {
    std::unique_lock lock(Mutex_);
    ColumnDone_.wait(lock, [&] { return ColumnReady(Column) || Cancelled_; });
  }
  if (!ColumnReady(Column)) {
    // Cancelled: no worker is inside the picture any more, so this thread owns the column.
    ColourColumn(Xs_[Column], Ys_.data(), Pixels_, IterLimit_, out);
    Ready_[Column].store(true, std::memory_order_release);
  }
  return out;
}

void TRenderEngine::Cancel() {
  Workers_.Stop();
  {
    std::lock_guard lock(Mutex_);
    Cancelled_ = true;
  }
  ColumnDone_.notify_all();
}

void TRenderEngine::Work(const std::atomic<bool>& Stop) {
  // Each worker keeps its own account of how the shadow fares on this picture.
  TShadowGauge gauge;
  TKernelOptions options;
  options.Shadow = Shadow_;
  options.Gauge = &gauge;
  // Columns are handed out left to right, the order in which the caller shows them.
  while (!Stop.load(std::memory_order_relaxed)) {
    // fetch_add hands each column to exactly one worker; values past Pixels_ just end the loop.
    const int column = NextColumn_.fetch_add(1, std::memory_order_relaxed);
    if (column >= Pixels_) break;
    TColourValue* out = Out_ + std::size_t(column) * std::size_t(Pixels_);
    // A false result means Stop cut the column short; it stays not ready, so Column recomputes it
    // after Cancel.
    if (!ColourColumn(Xs_[column], Ys_.data(), Pixels_, IterLimit_, out, &Stop, options)) break;
    Ready_[column].store(true, std::memory_order_release);
    // Taking the lock orders this notification after a waiter's test of the flag.
    { std::lock_guard sync(Mutex_); }
    ColumnDone_.notify_all();
  }
}

std::vector<TColourValue> CopyPicture(TRenderEngine& Engine) {
  const std::int32_t pixels = Engine.Pixels();
  // The product is taken in size_t so a large side cannot overflow int.
  std::vector<TColourValue> picture(std::size_t(pixels) * std::size_t(pixels));
  for (std::int32_t c = 0; c < pixels; ++c) {
    const TColourValue* column = Engine.Column(c);
    std::copy(column, column + pixels, picture.begin() + std::ptrdiff_t(c) * pixels);
  }
  return picture;
}

std::vector<TColourValue> RenderPicture(const TRegion& Region, std::int32_t IterLimit,
                                        unsigned Threads) {
  TRenderEngine engine(Threads);
  engine.Start(Region, IterLimit);
  return CopyPicture(engine);
}
