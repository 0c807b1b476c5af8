#include "cli/stop_signals.h"

#include <csignal>

namespace {
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SignalCount = sizeof StopSignals / sizeof StopSignals[0];

volatile std::sig_atomic_t CaughtSignal = 0;
struct sigaction Previous[SignalCount];
bool Installed[SignalCount] = {};

extern "C" void Record(int Signal) {
  if (CaughtSignal == 0) CaughtSignal = Signal;
}
}  // namespace

TStopSignals::TStopSignals() {
  CaughtSignal = 0;
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write or wait that the signal interrupts returns, so that the work looks at
  // the signal soon; the file writes retry after EINTR.
  action.sa_flags = 0;
  for (int i = 0; i < SignalCount; ++i) {
    // A signal ignored from the start (a job started in the background by a shell without job
    // control ignores SIGINT) stays ignored, as the shell meant.
    Installed[i] = sigaction(StopSignals[i], nullptr, &Previous[i]) == 0 &&
                   Previous[i].sa_handler != SIG_IGN &&
                   sigaction(StopSignals[i], &action, nullptr) == 0;
  }
}

TStopSignals::~TStopSignals() {
  for (int i = 0; i < SignalCount; ++i) {
    if (Installed[i]) sigaction(StopSignals[i], &Previous[i], nullptr);
  }
}

int TStopSignals::Caught() const {
  return CaughtSignal;
}
