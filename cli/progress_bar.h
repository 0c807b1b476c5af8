// Draws the progress line on standard error, in place, when standard error is a terminal; the
// line's text is progress_line's, the estimate of the time left the caller's when it has one.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class TProgressBar {
 public:
  // Draws nothing at all unless Enabled and standard error is a terminal.
  TProgressBar(bool Enabled, std::string Units, int Total);

  // Whether it draws at all: an estimate of the time left need not be made when it does not.
  bool Enabled() const { return Enabled_; }

  // Redraws the line for Done of Total, at most a few times a second, with LeftSeconds as the
  // time left when given (see ProgressLine).
  void Update(int Done, std::optional<double> LeftSeconds = std::nullopt);

  // Draws the line for Done a last time and ends it, so that later output starts on a line of
  // its own.
  void Finish(int Done);

 private:
  void Draw(int Done, std::optional<double> LeftSeconds);

  bool Enabled_;
  std::string Units_;
  int Total_;
  std::chrono::steady_clock::time_point Start_;
  std::chrono::steady_clock::time_point LastDrawn_;
  bool Drawn_ = false;
};
