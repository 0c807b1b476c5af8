#include "cli/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>

#include "cli/progress_line.h"

namespace {
// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds RedrawInterval{100};
// When the terminal does not say how wide it is.
constexpr int DefaultWidth = 80;
// Carriage return, the line, then erase what an older, longer line left to the right.
constexpr std::string_view LineStart = "\r";
constexpr std::string_view EraseToEnd = "\x1b[K";

int TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return DefaultWidth;
}

void WriteAll(std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, Text.data(), Text.size());
    if (n <= 0) return;  // the bar is a courtesy: a terminal that fails is not an error
    Text.remove_prefix(std::size_t(n));
  }
}
}  // namespace

TProgressBar::TProgressBar(bool Enabled, std::string Units, int Total)
    : Enabled_(Enabled && isatty(STDERR_FILENO) == 1),
      Units_(std::move(Units)),
      Total_(Total),
      Start_(std::chrono::steady_clock::now()),
      LastDrawn_(Start_) {}

void TProgressBar::Update(int Done, std::optional<double> LeftSeconds) {
  if (!Enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (Drawn_ && now - LastDrawn_ < RedrawInterval) return;
  LastDrawn_ = now;
  Draw(Done, LeftSeconds);
}

void TProgressBar::Finish(int Done) {
  if (!Enabled_) return;
  // Done of Total is all there is to say at the end: nothing left, or stopped before it.
  Draw(Done, Done >= Total_ ? std::optional<double>(0.0) : std::nullopt);
  WriteAll("\n");
}

void TProgressBar::Draw(int Done, std::optional<double> LeftSeconds) {
  Drawn_ = true;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start_).count();
  const std::string line =
      ProgressLine(Units_, Done, Total_, elapsed, TerminalWidth(), LeftSeconds);
  WriteAll(std::string(LineStart) + line + std::string(EraseToEnd));
}
