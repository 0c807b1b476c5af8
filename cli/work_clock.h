// The time the command line has spent at its work: a monotonic clock less the time the process
// lay stopped (Ctrl+Z's SIGTSTP, SIGSTOP) until its SIGCONT, so that a rate of work measured on
// it does not count a pause as slow work.
#pragma once

#include <cstdint>
#include <functional>

// How many SIGCONTs the process has received since the first call; the first call installs the
// handler that counts them (it only counts: the process continues as it would without it).
std::uint64_t ContinuesSoFar();

class TWorkClock {
 public:
  // What the clock reads: seconds on a monotonic clock, and the number of continues so far.
  struct TSources {
    std::function<double()> Now;
    std::function<std::uint64_t()> Continues;
  };

  // The steady clock and ContinuesSoFar.
  TWorkClock();
  explicit TWorkClock(TSources Sources);

  // The seconds of work since the clock was made. A continue seen since the last reading means
  // the process lay stopped in between, and that whole interval is left out: the caller reads the
  // clock every few milliseconds while it works, so at most that much work goes uncounted.
  double Seconds();

 private:
  TSources Sources_;
  double Start_;
  double Last_;
  std::uint64_t Continues_;
  double Stopped_ = 0;
};
