// Measures the command line on a large picture: the time of "ostrilo --render ... --size 4000"
// against the straightforward loop (PixelColour per pixel, one thread) on the same picture in
// the same run, the program's peak resident memory against the picture's own size, and how soon
// it ends after Ctrl+C. The program and the loop live elsewhere; this only times them.
//
//   ostrilo_cli_bench [PIXELS [LIMIT]]      (default 4000 and 1000, the default region)
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "toolkit/bmp.h"
#include "toolkit/graphics.h"

namespace fs = std::filesystem;

namespace {

const char* const Program = OSTRILO_PROGRAM;
// A region where hardly any pixel settles at the largest limit: a render that never ends.
const std::vector<std::string> EndlessRender = {"--render", "-0.748",  "0.095",
                                                "0.006",    "--limit", "2147483647"};
constexpr int StopRuns = 5;
// How long the endless render runs before Ctrl+C, so that every worker is deep inside a column.
constexpr std::chrono::milliseconds RunBeforeStop{1500};

double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

struct TRun {
  int Status = -1;
  double Seconds = 0;
  double CpuSeconds = 0;
  double PeakMiB = 0;
};

// Processor time of this thread: other work on the machine stretches the wall-clock times but
// not this, which tells how much the load distorted a run.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

pid_t Spawn(const std::vector<std::string>& Arguments) {
  std::vector<char*> argv = {const_cast<char*>(Program)};
  for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, Program, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

TRun Wait(pid_t Pid, std::chrono::steady_clock::time_point Start) {
  TRun run;
  rusage usage{};
  if (wait4(Pid, &run.Status, 0, &usage) != Pid) return run;
  run.Seconds = Since(Start);
  run.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  run.PeakMiB = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return run;
}

TRun RunProgram(const std::vector<std::string>& Arguments) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(Arguments);
  if (pid < 0) return {};
  return Wait(pid, start);
}

std::vector<std::uint8_t> Contents(const fs::path& Path) {
  std::ifstream file(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t pixels = argc > 1 ? std::atoi(argv[1]) : 4000;
  const std::int32_t limit = argc > 2 ? std::atoi(argv[2]) : 1000;
  SetFloatEnvironment();
  char pattern[] = "/tmp/ostrilo-cli-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const double pictureMiB = double(pixels) * pixels * sizeof(TColourValue) / (1024.0 * 1024.0);
  std::printf("picture %d x %d, default region, limit %d; %u hardware threads\n", pixels, pixels,
              limit, std::thread::hardware_concurrency());
  std::printf("the picture's own colours: %.1f MiB\n\n", pictureMiB);

  const std::vector<std::string> picture = {"--render", "-2.5",
                                            "-2",       "4",
                                            "--size",   std::to_string(pixels),
                                            "--limit",  std::to_string(limit),
                                            "--quiet",  "--output"};
  TRun bmp;
  for (const char* extension : {"bmp", "png"}) {
    std::vector<std::string> arguments = picture;
    arguments.push_back((folder / (std::string("picture.") + extension)).string());
    const TRun run = RunProgram(arguments);
    if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
      std::printf("ostrilo failed writing the %s file\n", extension);
      return 1;
    }
    std::printf(
        "ostrilo --output picture.%s: %.2f s, %.2f s of processor time, peak %.1f MiB "
        "resident (%.2f times the picture), file %.1f MiB\n",
        extension, run.Seconds, run.CpuSeconds, run.PeakMiB, run.PeakMiB / pictureMiB,
        double(fs::file_size(folder / (std::string("picture.") + extension))) / 1048576.0);
    if (std::string(extension) == "bmp") bmp = run;
  }

  // The straightforward loop over the same mapping, one pixel at a time on this thread.
  const double cpuStart = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  TBitmap straight(pixels, pixels, clBlack);
  for (std::int32_t c = 0; c < pixels; ++c) {
    const double x = PlaneX(DefaultRegion, c, pixels);
    for (std::int32_t r = 0; r < pixels; ++r)
      straight.SetPixel(c, r, PixelColour(x, PlaneY(DefaultRegion, r, pixels), limit));
  }
  const double straightSeconds = Since(start);
  const double straightCpuSeconds = ThreadCpuSeconds() - cpuStart;
  const bool same = EncodeBmp(straight) == Contents(folder / "picture.bmp");
  std::printf(
      "straightforward loop (PixelColour per pixel, one thread): %.2f s, %.2f s of "
      "processor time\n",
      straightSeconds, straightCpuSeconds);
  std::printf("the command line is %.1f times as fast; its BMP file %s the loop's picture\n\n",
              straightSeconds / bmp.Seconds, same ? "equals" : "DIFFERS FROM");

  // Ctrl+C in the middle of a render that would never end.
  double slowest = 0;
  for (int i = 0; i < StopRuns; ++i) {
    std::vector<std::string> arguments = EndlessRender;
    arguments.insert(arguments.end(), {"--size", std::to_string(pixels), "--quiet", "--output",
                                       (folder / "stopped.png").string()});
    const pid_t pid = Spawn(arguments);
    if (pid < 0) return 1;
    std::this_thread::sleep_for(RunBeforeStop);
    const auto stop = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    const TRun run = Wait(pid, stop);
    const bool clean = WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 130 &&
                       std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 2;
    std::printf("Ctrl+C after %.1f s: ended in %.1f ms, %s\n",
                std::chrono::duration<double>(RunBeforeStop).count(), run.Seconds * 1e3,
                clean ? "exit 130, nothing left behind" : "NOT CLEAN");
    slowest = std::max(slowest, run.Seconds);
  }
  std::printf("slowest end after Ctrl+C: %.1f ms\n", slowest * 1e3);
  fs::remove_all(folder);
  return 0;
}
