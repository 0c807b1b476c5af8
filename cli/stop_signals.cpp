#include "cli/stop_signals.h"

#include <pthread.h>

#include <atomic>
#include <csignal>

namespace {
// Every signal whose default action ends the process and that can be caught; those raised by a
// fault of the program itself (SIGSEGV, SIGABRT, SIGFPE, ...) are left alone, since after such a
// fault no work should go on.
constexpr int FixedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The handler may run on any of the threads, the render's workers included, so the signal is
// kept where every thread sees it without a lock.
std::atomic<int> CaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

struct sigaction Previous[NSIG];
bool Installed[NSIG] = {};

extern "C" void Record(int Signal) {
  int none = 0;
  CaughtSignal.compare_exchange_strong(none, Signal);
}

void Install(int Signal, const struct sigaction& Action) {
  // A signal ignored from the start (a job started in the background by a shell without job
  // control ignores SIGINT, nohup ignores SIGHUP) stays ignored, as whoever started us meant.
  Installed[Signal] = sigaction(Signal, nullptr, &Previous[Signal]) == 0 &&
                      Previous[Signal].sa_handler != SIG_IGN &&
                      sigaction(Signal, &Action, nullptr) == 0;
}

// Ends the process by Signal, as its default action would have when it arrived. Should the
// process live on (nothing known makes it), Signal's action is left as it was.
void RaiseWithDefaultAction(int Signal) {
  struct sigaction action {
  }, kept{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  if (sigaction(Signal, &action, &kept) != 0) return;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, Signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(Signal);
  sigaction(Signal, &kept, nullptr);
}
}  // namespace

TStopSignals::TStopSignals() {
  CaughtSignal = 0;
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write, wait or open that the signal interrupts returns, so that the work
  // looks at the signal soon; the file's calls ask whether to stop after EINTR.
  action.sa_flags = 0;
  for (const int signal : FixedSignals) Install(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal, action);
}

TStopSignals::~TStopSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (Installed[signal]) sigaction(signal, &Previous[signal], nullptr);
    Installed[signal] = false;
  }
  const int caught = CaughtSignal;
  // Should the signal somehow not end the process, the caller's exit code (128 and the
  // signal's number) still tells what happened.
  if (caught != 0) RaiseWithDefaultAction(caught);
}

int TStopSignals::Caught() const {
  return CaughtSignal;
}
