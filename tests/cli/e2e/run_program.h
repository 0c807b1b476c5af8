// Runs the built program as a user would from a shell that has no display: in a folder of the
// test's choosing, with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM taken from its environment,
// standard error a pipe or a terminal; collects what it prints and how it ends. What to expect of
// it is left to the tests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct TRunOptions {
  std::string Folder = ".";
  bool ErrorIsTerminal = false;  // a pseudo-terminal instead of a pipe
};

struct TRunResult {
  bool Exited = false;  // else a signal ended it, or it hung
  int ExitCode = -1;
  int Signal = 0;
  std::string Out;
  std::string Err;
};

// The program started in the constructor; one that is still running at the end is killed.
class TProgramRun {
 public:
  TProgramRun(const std::string& Program, const std::vector<std::string>& Arguments,
              const TRunOptions& Options);
  ~TProgramRun();
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  void SendSignal(int Signal);

  // Reads all it prints until it ends and returns how it ended; a run that lasts longer than
  // any real one could (minutes) is killed as hung.
  TRunResult Finish();

 private:
  pid_t Pid_ = -1;
  int OutFd_ = -1;
  int ErrFd_ = -1;
};

TRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const TRunOptions& Options = {});

// Checks Condition every few milliseconds until it holds (true), or until a cap that only a hang
// reaches (false).
bool WaitFor(const std::function<bool()>& Condition);
