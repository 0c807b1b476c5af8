/*
 * Counts SIGCONTs in a lock-free atomic from a signal handler and uses that count to subtract
 * stopped intervals from a monotonic clock. TWorkClock reads both sources when it is made and on
 * each Seconds call. When the count has changed since the previous call, the whole gap since that
 * call counts as stopped.
 */
#include "cli/work_clock.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>

namespace {
std::atomic<std::uint64_t> Continues{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

extern "C" void CountContinue(int) {
  Continues.fetch_add(1, std::memory_order_relaxed);
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::uint64_t ContinuesSoFar() {
  static std::once_flag installed;
  // call_once installs the handler exactly once, even when several threads make their first call
  // together.
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = CountContinue;
    sigemptyset(&action.sa_mask);
    // Restarted: a continue is no reason for a write or a wait to give up.
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
  });
  return Continues.load(std::memory_order_relaxed);
}

TWorkClock::TWorkClock() : TWorkClock(TSources{SteadySeconds, ContinuesSoFar}) {}

TWorkClock::TWorkClock(TSources Sources)
    : Sources_(std::move(Sources)),
      Start_(Sources_.Now()),
      Last_(Start_),
      Continues_(Sources_.Continues()) {}

double TWorkClock::Seconds() {
  const double now = Sources_.Now();
  const std::uint64_t continues = Sources_.Continues();
  // With readings at 10.0 and 10.5 and a continue between them, Stopped_ grows by 0.5. Seconds
  // then returns what it returned at 10.0.
  if (continues != Continues_) {
    Stopped_ += now - Last_;
    Continues_ = continues;
  }
  Last_ = now;
  return now - Start_ - Stopped_;
}
