// Measures what rendering band by band buys, through the built programs: the peak resident memory
// of a very wide picture against a square one of about the same number of pixels (the goal: at
// most 1.5 times) and of the most extreme shapes, quiet and with the bar on a terminal (the goal:
// under 40 MiB), the time of a render in 4 parts and their join against one render on 2 threads,
// and how soon ostrilo-cli and ostrilo print their version (the goal: under 10 ms for ostrilo-cli).
// The programs live elsewhere; this only runs and times them.
//
//   ostrilo_cli_stream_bench
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRun {
  bool Ok = false;
  double Seconds = 0;
  double PeakMiB = 0;
};

// Runs Program with Arguments; with OnTerminal, its standard error is a pseudo-terminal (read and
// thrown away here), so that it draws its progress bar and estimates the time left as on a
// user's terminal.
TRun Run(const std::string& Program, const std::vector<std::string>& Arguments,
         bool OnTerminal = false) {
  std::vector<char*> argv = {const_cast<char*>(Program.c_str())};
  for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  TRun run;
  const auto start = std::chrono::steady_clock::now();
  // What the programs print (their versions) would only clutter the figures.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int terminal = OnTerminal ? posix_openpt(O_RDWR | O_NOCTTY) : -1;
  if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ptsname(terminal), O_RDWR, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The bar's lines are read as they come, or the terminal's buffer would fill and stop it.
  std::thread reader([terminal] {
    char buffer[4096];
    while (terminal >= 0 && read(terminal, buffer, sizeof buffer) > 0) {
    }
  });
  int status = 0;
  rusage usage{};
  const bool waited = spawned == 0 && wait4(pid, &status, 0, &usage) == pid;
  if (terminal >= 0) close(terminal);
  reader.join();
  if (!waited) return run;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.PeakMiB = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::vector<std::string> Picture(const std::string& Size, const std::string& Limit,
                                 const fs::path& Output) {
  return {"--render", "-2.5",      "-1.25", "4",       "--size",   Size,           "--limit",
          Limit,      "--threads", "2",     "--quiet", "--output", Output.string()};
}

// The median of Runs runs' wall-clock time.
double MedianSeconds(const std::string& Program, const std::vector<std::string>& Arguments,
                     int Runs) {
  std::vector<double> seconds;
  for (int i = 0; i < Runs; ++i) seconds.push_back(Run(Program, Arguments).Seconds);
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

int main() {
  char pattern[] = "/tmp/ostrilo-stream-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const std::string cli = OSTRILO_CLI_PROGRAM;
  const std::string window = OSTRILO_PROGRAM;

  // Memory: 150 million pixels in a wide strip against 16 million in a square, at a low limit so
  // that the render is quick and the writing weighs.
  std::printf("peak resident memory, limit 64, 2 threads:\n");
  double square = 0;
  for (const char* size : {"4000x4000", "50000x3000"}) {
    for (const char* extension : {".png", ".bmp"}) {
      const TRun run = Run(cli, Picture(size, "64", folder / (std::string("m") + extension)));
      if (!run.Ok) return 1;
      std::printf("  %-11s %s: %6.1f MiB, %6.2f s\n", size, extension, run.PeakMiB, run.Seconds);
      if (std::string(size) == "4000x4000" && std::string(extension) == ".png")
        square = run.PeakMiB;
      if (std::string(size) == "50000x3000" && std::string(extension) == ".png")
        std::printf("  wide against square (PNG): %.2f times\n", run.PeakMiB / square);
    }
  }

  // Extreme shapes: a million pixels wide, where a row alone is 4 MiB of colours, and a million
  // rows of 200 pixels; also on a terminal, where the time left's map of the work is held too.
  for (const char* size : {"1000000x200", "1000000x1", "200x1000000"}) {
    for (const char* extension : {".png", ".bmp"}) {
      for (const bool terminal : {false, true}) {
        std::vector<std::string> arguments =
            Picture(size, "64", folder / (std::string("e") + extension));
        if (terminal) arguments.erase(std::find(arguments.begin(), arguments.end(), "--quiet"));
        const TRun run = Run(cli, arguments, terminal);
        if (!run.Ok) return 1;
        std::printf("  %-11s %s%s: %6.1f MiB, %6.2f s%s\n", size, extension,
                    terminal ? " (bar)" : "      ", run.PeakMiB, run.Seconds,
                    run.PeakMiB < 40 ? "" : "  (over 40 MiB)");
      }
    }
  }

  // Parts: 4 parts one after another, then their join, against one render, each on 2 threads.
  const std::string size = "4000x3000", limit = "1000";
  const TRun whole = Run(cli, Picture(size, limit, folder / "whole.png"));
  double parts = 0;
  std::vector<std::string> join = {"--join"};
  for (int k = 0; k < 4; ++k) {
    const fs::path part = folder / ("part" + std::to_string(k) + ".png");
    std::vector<std::string> arguments = Picture(size, limit, part);
    arguments.insert(arguments.end(), {"--part", std::to_string(k) + "/4"});
    const TRun run = Run(cli, arguments);
    if (!run.Ok) return 1;
    parts += run.Seconds;
    join.push_back(part.string());
  }
  join.insert(join.end(), {"--quiet", "--output", (folder / "joined.png").string()});
  const TRun joined = Run(cli, join);
  if (!whole.Ok || !joined.Ok) return 1;
  std::printf(
      "\n%s at limit %s, 2 threads: one render %.2f s; 4 parts %.2f s (%.2f times), "
      "their join %.2f s\n",
      size.c_str(), limit.c_str(), whole.Seconds, parts, parts / whole.Seconds, joined.Seconds);

  // Start-up: the median of 21 runs of --version.
  std::printf("\n--version, median of 21 runs: ostrilo-cli %.1f ms, ostrilo %.1f ms\n",
              MedianSeconds(cli, {"--version"}, 21) * 1e3,
              MedianSeconds(window, {"--version"}, 21) * 1e3);
  fs::remove_all(folder);
  return 0;
}
