#include "cli/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// Often enough to look alive, seldom enough to cost nothing.
constexpr double RedrawSeconds = 0.1;
// When the terminal does not say how wide it is.
constexpr int DefaultWidth = 80;
constexpr std::string_view LineStart = "\r";
constexpr std::string_view EraseToEnd = "\x1b[K";
constexpr std::string_view EraseBelow = "\x1b[J";

int StandardErrorWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

void WriteToStandardError(std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, Text.data(), Text.size());
    if (n <= 0) return;  // the bar is a courtesy: a terminal that fails is not an error
    Text.remove_prefix(std::size_t(n));
  }
}
}  // namespace

std::optional<TTerminal> StandardErrorTerminal() {
  if (isatty(STDERR_FILENO) != 1) return std::nullopt;
  return TTerminal{StandardErrorWidth, WriteToStandardError};
}

std::string Repaint(std::size_t OldLength, int Width, std::string_view Line) {
  std::string text;
  // The rows the old line takes now, its last character's row being the cursor's.
  const std::size_t rows =
      Width > 0 && OldLength > 0 ? (OldLength - 1) / std::size_t(Width) + 1 : 1;
  if (rows > 1) text += "\x1b[" + std::to_string(rows - 1) + "A";
  text += LineStart;
  text += Line;
  text += rows > 1 ? EraseBelow : EraseToEnd;
  return text;
}

TProgressBar::TProgressBar(bool Enabled, std::string Units, int Total)
    : TProgressBar(Enabled ? StandardErrorTerminal() : std::nullopt, TWorkClock(), std::move(Units),
                   Total) {}

TProgressBar::TProgressBar(std::optional<TTerminal> Terminal, TWorkClock Clock, std::string Units,
                           int Total)
    : Terminal_(std::move(Terminal)),
      Clock_(std::move(Clock)),
      Units_(std::move(Units)),
      Total_(Total) {}

void TProgressBar::Update(int Done, std::optional<double> LeftSeconds, double Part) {
  if (!Terminal_) return;
  // Read on every call, not only when drawn, so that a stop between two calls is noticed.
  const double now = Clock_.Seconds();
  if (Drawn_ && now - LastDrawn_ < RedrawSeconds) return;
  LastDrawn_ = now;
  Draw({Done, Total_, Part, now, LeftSeconds});
}

void TProgressBar::Count(std::string Units, int Total) {
  Units_ = std::move(Units);
  Total_ = Total;
}

void TProgressBar::Finish(int Done) {
  if (!Terminal_) return;
  // Done of Total is all there is to say at the end: nothing left, or stopped before it.
  Draw({Done, Total_, 0, Clock_.Seconds(),
        Done >= Total_ ? std::optional<double>(0.0) : std::nullopt});
  Terminal_->Write("\n");
}

void TProgressBar::Draw(const TProgress& Progress) {
  Drawn_ = true;
  const int reported = Terminal_->Width();
  const int width = reported > 0 ? reported : DefaultWidth;
  const std::string line = ProgressLine(Units_, Progress, width);
  Terminal_->Write(Repaint(Length_, width, line));
  Length_ = line.size();
}
