// Worker threads that run one picture at a time and leave it when told to stop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The engines own what a picture is; this owns the threads that work on it. Each worker runs the
// picture's job once per picture, with the floating-point environment the kernels need
// (SetFloatEnvironment). The job returns when its share is done or when the stop flag it is given
// becomes true. One caller thread drives the workers: Restart, Stop and WaitForPicture are not to
// be called from several threads at once.
class TPictureWorkers {
 public:
  using TJob = std::function<void(const std::atomic<bool>& Stop)>;

  // Threads 0 means one worker per hardware thread. Wake, if given, is called whenever the stop
  // flag is raised, for jobs that may be asleep on something of their own: it must wake them, and
  // to be sure they see the flag, lock the mutex they sleep under before notifying them.
  TPictureWorkers(unsigned Threads, TJob Job, std::function<void()> Wake = {});
  // Stops the picture in progress and joins the workers.
  ~TPictureWorkers();
  TPictureWorkers(const TPictureWorkers&) = delete;
  TPictureWorkers& operator=(const TPictureWorkers&) = delete;

  // Stops the picture in progress, waits until no worker is inside it, calls Prepare, and then
  // sets the workers on a new picture. Prepare is the one place to write what the jobs read.
  void Restart(const std::function<void()>& Prepare);

  // Raises the stop flag and waits until no worker is inside a picture. The workers stay
  // stopped, from the start too, until the next Restart.
  void Stop();

  // Waits at most Timeout; true once every worker has come back from the current picture (after
  // a Stop, workers that had not yet joined it never will).
  bool WaitForPicture(std::chrono::milliseconds Timeout);

  // The flag the jobs and the kernels they call look at.
  const std::atomic<bool>& StopFlag() const { return Stop_; }
  bool Stopping() const { return Stop_.load(std::memory_order_relaxed); }

  unsigned Threads() const { return static_cast<unsigned>(Threads_.size()); }

 private:
  void Work();
  // Raises the stop flag and waits until no worker is inside a picture; Lock holds Mutex_.
  void StopLocked(std::unique_lock<std::mutex>& Lock);

  TJob Job_;
  std::function<void()> Wake_;
  std::mutex Mutex_;
  std::condition_variable Started_;   // a new picture, or the end of the workers
  std::condition_variable Returned_;  // a worker came back from a picture
  std::uint64_t Picture_ = 0;         // counts the pictures started
  unsigned Busy_ = 0;                 // workers inside the current picture
  unsigned Finished_ = 0;             // workers back from the current picture
  bool Quit_ = false;
  std::atomic<bool> Stop_{true};
  std::vector<std::thread> Threads_;
};
