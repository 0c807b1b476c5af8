// Runs the built program as a user would from a shell that has no display: in a folder of the
// test's choosing, with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM taken from its environment,
// standard error a pipe or a terminal; collects what it prints and how it ends, and shows what it
// is doing meanwhile (its open files, its signal handlers, the call it waits in). What to expect
// of it is left to the tests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct TRunOptions {
  std::string Folder = ".";
  bool ErrorIsTerminal = false;  // a pseudo-terminal instead of a pipe
  bool AsNobody = false;         // as the user and group nobody, without other groups (from root)
};

struct TRunResult {
  bool Exited = false;  // else a signal ended it, or it hung
  int ExitCode = -1;
  int Signal = 0;
  std::string Out;
  std::string Err;
};

// The program started in the constructor, in a process group of its own, as a shell starts a
// job; one that is still running at the end is killed, with all it started.
class TProgramRun {
 public:
  // Environment: "NAME=value" entries that add to the test's own or replace them.
  TProgramRun(const std::string& Program, const std::vector<std::string>& Arguments,
              const TRunOptions& Options, const std::vector<std::string>& Environment = {});
  ~TProgramRun();
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  void SendSignal(int Signal);
  // To the program and all it started, as a terminal sends Ctrl+C to its foreground job.
  void SendSignalToGroup(int Signal);

  // A file in Folder that the program holds open, as /proc shows it (an unnamed file as
  // "FOLDER/#INODE (deleted)"), or "" when it holds none.
  std::string OpenFileIn(const std::string& Folder) const;
  // Whether the program has a handler of its own for Signal.
  bool Catches(int Signal) const;
  // The number of the system call that the program waits in, or -1 while it runs.
  long WaitingCall() const;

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
