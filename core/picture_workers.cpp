/*
 * Runs a fixed set of worker threads, one picture at a time, under one mutex. Restart bumps
 * Picture_ and clears Stop_, and Started_ wakes each worker once per new picture. Each worker runs
 * Job_ unlocked and is counted in Busy_ meanwhile. Stopping raises Stop_, calls Wake_ and waits on
 * Returned_ until Busy_ is zero, so Prepare and destruction never overlap a running job. Stop_
 * starts true and Picture_ equals each worker's taken, so nothing runs before the first Restart.
 */
#include "core/picture_workers.h"

#include <algorithm>

#include "core/float_env.h"

TPictureWorkers::TPictureWorkers(unsigned Threads, TJob Job, std::function<void()> Wake)
    : Job_(std::move(Job)), Wake_(std::move(Wake)) {
  if (Threads == 0) Threads = std::max(1u, std::thread::hardware_concurrency());
  Threads_.reserve(Threads);
  for (unsigned i = 0; i < Threads; ++i) Threads_.emplace_back([this] { Work(); });
}

TPictureWorkers::~TPictureWorkers() {
  {
    std::unique_lock lock(Mutex_);
    StopLocked(lock);
    Quit_ = true;
  }
  Started_.notify_all();
  for (std::thread& thread : Threads_) thread.join();
}

void TPictureWorkers::StopLocked(std::unique_lock<std::mutex>& Lock) {
  Stop_.store(true, std::memory_order_relaxed);
  if (Wake_) Wake_();
  Returned_.wait(Lock, [this] { return Busy_ == 0; });
}

void TPictureWorkers::Stop() {
  std::unique_lock lock(Mutex_);
  StopLocked(lock);
}

void TPictureWorkers::Restart(const std::function<void()>& Prepare) {
  {
    std::unique_lock lock(Mutex_);
    StopLocked(lock);
    Prepare();
    Finished_ = 0;
    // Cleared under the lock, only once Busy_ is zero and Prepare has run, so no worker enters the
    // new picture before its data is written.
    Stop_.store(false, std::memory_order_relaxed);
    ++Picture_;
  }
  Started_.notify_all();
}

bool TPictureWorkers::WaitForPicture(std::chrono::milliseconds Timeout) {
  std::unique_lock lock(Mutex_);
  return Returned_.wait_for(lock, Timeout, [this] { return Finished_ == Threads_.size(); });
}

void TPictureWorkers::Work() {
  SetFloatEnvironment();
  std::unique_lock lock(Mutex_);
  std::uint64_t taken = 0;
  for (;;) {
    // Through taken, a worker runs each picture at most once; a picture stopped before this worker
    // woke is never joined by it.
    Started_.wait(lock, [&] {
      return Quit_ || (Picture_ != taken && !Stop_.load(std::memory_order_relaxed));
    });
    if (Quit_) return;
    taken = Picture_;
    ++Busy_;
    lock.unlock();
    Job_(Stop_);
    lock.lock();
    ++Finished_;
    // The last worker back from a picture always leaves none inside it.
    if (--Busy_ == 0) Returned_.notify_all();
  }
}
