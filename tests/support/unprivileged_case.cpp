#include "tests/support/unprivileged_case.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {
// Names the pipe on which the copy reports its outcome; set only in the copy's environment.
constexpr char ReportVariable[] = "OSTRILO_UNPRIVILEGED_REPORT_FD";

// What the copy writes when it cannot become nobody or cannot start: "cannot <step> <errno>".
// Only calls that are safe between fork and exec: no allocation, no formatting library.
[[noreturn]] void CannotStart(int Report, const char* Step) {
  const int error = errno;
  char text[64] = "cannot ";
  std::size_t n = 7;
  for (const char* s = Step; *s != '\0' && n < sizeof text - 16; ++s) text[n++] = *s;
  text[n++] = ' ';
  char digits[12];
  int count = 0;
  for (int e = error > 0 ? error : 0; count == 0 || e > 0; e /= 10)
    digits[count++] = char('0' + e % 10);
  while (count > 0) text[n++] = digits[--count];
  [[maybe_unused]] const ssize_t written = write(Report, text, n);
  _exit(127);
}

std::string ReadAll(int Fd) {
  std::string text;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(Fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}
}  // namespace

TUnprivilegedCase::TUnprivilegedCase(bool Needed) {
  if (!Needed) return;
  if (const char* report = std::getenv(ReportVariable)) {
    // The copy: the case runs here, and the destructor reports how it ended.
    ReportTo_ = std::atoi(report);
    if (geteuid() == 0) ADD_FAILURE() << "the copy of the test program still runs as root";
    return;
  }
  if (geteuid() != 0) return;
  RanElsewhere_ = true;
  RunAsNobody();
}

TUnprivilegedCase::~TUnprivilegedCase() {
  if (ReportTo_ < 0) return;
  const char* outcome = ::testing::Test::HasFailure()  ? "failed"
                        : ::testing::Test::IsSkipped() ? "skipped"
                                                       : "passed";
  [[maybe_unused]] const ssize_t written = write(ReportTo_, outcome, std::strlen(outcome));
  close(ReportTo_);
}

void TUnprivilegedCase::RunAsNobody() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();

  // The program is opened here, as root, and started from the open file: nobody needs leave to
  // execute the file, but none to search the folders above it, which may be closed to others.
  const int program = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (program < 0) GTEST_SKIP() << "cannot open the test program: " << std::strerror(errno);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(program);
    GTEST_FAIL() << "pipe2: " << std::strerror(errno);
  }

  // Everything the copy needs is made before the fork. Its environment is this one's without
  // GoogleTest's settings, which could shard the one case away or send its results over ours.
  std::string self = "/proc/self/exe";
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "GTEST_", 6) != 0 &&
        std::strncmp(*e, ReportVariable, sizeof ReportVariable - 1) != 0)
      environment.emplace_back(*e);
  }
  environment.push_back(std::string(ReportVariable) + "=" + std::to_string(report[1]));
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  char* argv[] = {self.data(), filter.data(), nullptr};

  const pid_t parent = getpid();
  std::fflush(nullptr);  // so that this process's output comes before the copy's
  const pid_t child = fork();
  if (child < 0) {
    close(program);
    close(report[0]);
    close(report[1]);
    GTEST_FAIL() << "fork: " << std::strerror(errno);
  }
  if (child == 0) {
    // The folder the case left this process in may be closed to nobody.
    if (chdir("/") != 0) CannotStart(report[1], "chdir");
    if (setgroups(0, nullptr) != 0) CannotStart(report[1], "setgroups");
    if (setgid(Nobody) != 0) CannotStart(report[1], "setgid");
    if (setuid(Nobody) != 0) CannotStart(report[1], "setuid");
    if (getuid() != Nobody || geteuid() != Nobody || getgid() != Nobody || getegid() != Nobody) {
      errno = EPERM;
      CannotStart(report[1], "keep-ids");
    }
    // The copy ends with this process, should a time limit end it first; a change of user
    // clears the setting, so it is made afterwards.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) CannotStart(report[1], "prctl");
    if (getppid() != parent) _exit(127);
    if (fcntl(report[1], F_SETFD, 0) != 0) CannotStart(report[1], "fcntl");
    fexecve(program, argv, envp.data());
    CannotStart(report[1], "execute");
  }

  close(program);
  close(report[1]);
  const std::string outcome = ReadAll(report[0]);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  if (outcome.rfind("cannot ", 0) == 0) {
    const std::size_t space = outcome.rfind(' ');
    const int error = std::atoi(outcome.c_str() + space + 1);
    GTEST_SKIP() << "cannot run the case as nobody (" << Nobody
                 << "): " << outcome.substr(7, space - 7) << " failed: " << std::strerror(error);
  }
  const bool exited = WIFEXITED(status);
  if (outcome == "passed" && exited && WEXITSTATUS(status) == 0) return;
  ADD_FAILURE() << "the case run as nobody " << (outcome.empty() ? "reported nothing" : outcome)
                << " and "
                << (exited ? "exited with status " + std::to_string(WEXITSTATUS(status))
                           : "was killed by signal " + std::to_string(WTERMSIG(status)))
                << "; its own output is above";
}
