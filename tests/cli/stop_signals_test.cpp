// The stop signals in a child process of their own: each signal that would end the process is
// recorded instead, from whichever thread it reaches, and ends the process by that signal when
// the TStopSignals ends; a signal ignored from the start stays ignored.
#include "cli/stop_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/cli/stop_signal_cases.h"
#include "tests/support/test_names.h"

namespace {

// What the child reports with its exit code when it did not end by a signal.
constexpr int LivedOn = 0;
constexpr int RecordedWrongly = 3;  // the wrong signal, or one that should not have been
constexpr int EndedTooLate = 4;     // the TStopSignals ended without ending the process

// Runs Body in a child process; its wait status.
template <class TBody>
int InChild(TBody Body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A signal whose default action dumps core leaves no core file behind.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(Body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

using StopSignalsTest = ::testing::TestWithParam<TSignalCase>;

// The signal, sent to a thread other than the one that asks, is recorded and the process lives
// on until the TStopSignals ends; then it ends by that very signal.
TEST_P(StopSignalsTest, SignalIsRecordedThenEndsTheProcess) {
  const int signal = GetParam().Signal;
  const int status = InChild([signal] {
    {
      const TStopSignals signals;
      std::thread worker([signal] { pthread_kill(pthread_self(), signal); });
      worker.join();
      if (signals.Caught() != signal) return RecordedWrongly;
    }
    return EndedTooLate;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignalsTest, ::testing::ValuesIn(SignalCases), CaseName());

// The first signal is the one that ends the process, whatever follows it.
TEST(StopSignals, FirstSignalWins) {
  const int status = InChild([] {
    {
      const TStopSignals signals;
      raise(SIGUSR1);
      raise(SIGTERM);
      if (signals.Caught() != SIGUSR1) return RecordedWrongly;
    }
    return EndedTooLate;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGUSR1);
}

// A job that its shell started with SIGINT ignored (in the background, without job control)
// keeps ignoring it: nothing is recorded and nothing ends the process.
TEST(StopSignals, IgnoredSignalStaysIgnored) {
  const int status = InChild([] {
    signal(SIGINT, SIG_IGN);
    {
      const TStopSignals signals;
      raise(SIGINT);
      if (signals.Caught() != 0) return RecordedWrongly;
    }
    raise(SIGINT);
    return LivedOn;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), LivedOn);
}

// Without a signal the former actions come back: the next SIGTERM ends the process at once.
TEST(StopSignals, FormerActionsComeBack) {
  const int status = InChild([] {
    { const TStopSignals signals; }
    raise(SIGTERM);
    return LivedOn;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
