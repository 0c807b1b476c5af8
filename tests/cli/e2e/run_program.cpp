#include "tests/cli/e2e/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace {
// Far beyond any run the tests make, even on a machine busy with other builds.
constexpr std::chrono::minutes HangCap{10};
constexpr std::chrono::milliseconds ConditionInterval{5};
constexpr int ChildSetupFailed = 127;
constexpr uid_t Nobody = 65534;
constexpr std::string_view DisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Appends what Fd has to Text; false at its end (a pseudo-terminal reports EIO once the
// program has closed it).
bool Drain(int Fd, std::string& Text) {
  char buffer[4096];
  const ssize_t n = ::read(Fd, buffer, sizeof buffer);
  if (n > 0) {
    Text.append(buffer, std::size_t(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}
}  // namespace

TProgramRun::TProgramRun(const std::string& Program, const std::vector<std::string>& Arguments,
                         const TRunOptions& Options, const std::vector<std::string>& Environment) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return;
  std::string terminal;
  if (Options.ErrorIsTerminal) {
    err[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (err[0] < 0 || grantpt(err[0]) != 0 || unlockpt(err[0]) != 0) return;
    terminal = ptsname(err[0]);
  } else if (pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    bool display = false;
    for (const std::string_view name : DisplayVariables) {
      display = display || (entry.substr(0, name.size()) == name && entry.size() > name.size() &&
                            entry[name.size()] == '=');
    }
    bool replaced = false;
    for (const std::string& added : Environment) {
      const std::size_t equals = added.find('=');
      replaced =
          replaced || entry.substr(0, equals + 1) == std::string_view(added).substr(0, equals + 1);
    }
    if (!display && !replaced) environment.push_back(*variable);
  }
  for (const std::string& added : Environment)
    environment.push_back(const_cast<char*>(added.c_str()));
  environment.push_back(nullptr);
  // Opened here, as root: nobody needs leave to execute the program, but none to search the
  // folders above it, which may be closed to others.
  const int program = Options.AsNobody ? ::open(Program.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (Options.AsNobody && program < 0) return;

  Pid_ = fork();
  if (Pid_ == 0) {
    // The child: only calls that are safe after fork in a threaded process.
    // A signal whose default action dumps core leaves no core file in the test's folder.
    const rlimit noCore = {0, 0};
    const int input = ::open("/dev/null", O_RDONLY);
    const int error =
        Options.ErrorIsTerminal ? ::open(terminal.c_str(), O_RDWR | O_NOCTTY) : err[1];
    if (input < 0 || error < 0 || dup2(input, STDIN_FILENO) < 0 ||
        dup2(out[1], STDOUT_FILENO) < 0 || dup2(error, STDERR_FILENO) < 0 ||
        chdir(Options.Folder.c_str()) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        setpgid(0, 0) != 0) {
      _exit(ChildSetupFailed);
    }
    if (Options.AsNobody) {
      if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
        _exit(ChildSetupFailed);
      fexecve(program, argv.data(), environment.data());
    } else {
      execve(Program.c_str(), argv.data(), environment.data());
    }
    _exit(ChildSetupFailed);
  }
  if (program >= 0) ::close(program);
  // Set here too, as a shell does, so that the group is there before any signal is sent to it.
  if (Pid_ > 0) setpgid(Pid_, Pid_);
  ::close(out[1]);
  if (err[1] >= 0) ::close(err[1]);
  OutFd_ = out[0];
  ErrFd_ = err[0];
}

TProgramRun::~TProgramRun() {
  if (Pid_ > 0) {
    ::kill(-Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
  }
  if (OutFd_ >= 0) ::close(OutFd_);
  if (ErrFd_ >= 0) ::close(ErrFd_);
}

void TProgramRun::SendSignal(int Signal) {
  if (Pid_ > 0) ::kill(Pid_, Signal);
}

void TProgramRun::SendSignalToGroup(int Signal) {
  if (Pid_ > 0) ::kill(-Pid_, Signal);
}

std::string TProgramRun::OpenFileIn(const std::string& Folder) const {
  const std::string prefix = Folder + "/";
  std::error_code error;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(Pid_) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
    // A descriptor closed meanwhile is simply not there.
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(prefix, 0) == 0) return target;
  }
  return "";
}

bool TProgramRun::Catches(int Signal) const {
  std::ifstream status("/proc/" + std::to_string(Pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (Signal - 1) & 1) != 0;
  }
  return false;
}

long TProgramRun::WaitingCall() const {
  // "running", or the call's number and its arguments.
  std::ifstream call("/proc/" + std::to_string(Pid_) + "/syscall");
  long number = -1;
  return call >> number ? number : -1;
}

TRunResult TProgramRun::Finish() {
  TRunResult result;
  if (Pid_ <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + HangCap;
  bool outOpen = true, errOpen = true;
  while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{OutFd_, POLLIN, 0}, {ErrFd_, POLLIN, 0}};
    if (!outOpen) fds[0].fd = -1;
    if (!errOpen) fds[1].fd = -1;
    if (poll(fds, 2, 1000) <= 0) continue;
    if (outOpen && fds[0].revents != 0) outOpen = Drain(OutFd_, result.Out);
    if (errOpen && fds[1].revents != 0) errOpen = Drain(ErrFd_, result.Err);
  }
  if (outOpen || errOpen) return result;  // hung: the destructor kills it
  int status = 0;
  if (waitpid(Pid_, &status, 0) != Pid_) return result;
  Pid_ = -1;
  result.Exited = WIFEXITED(status);
  result.ExitCode = result.Exited ? WEXITSTATUS(status) : -1;
  result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

TRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                      const TRunOptions& Options) {
  return TProgramRun(Program, Arguments, Options).Finish();
}

bool WaitFor(const std::function<bool()>& Condition) {
  const auto deadline = std::chrono::steady_clock::now() + HangCap;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(ConditionInterval);
  }
  return true;
}
