// Draws the progress line on standard error, in place, when standard error is a terminal; the
// line's text is progress_line's.
#pragma once

#include <chrono>
#include <string>

class TProgressBar {
 public:
  // Draws nothing at all unless Enabled and standard error is a terminal.
  TProgressBar(bool Enabled, std::string Units, int Total);

  // Redraws the line for Done of Total, at most a few times a second.
  void Update(int Done);

  // Draws the line for Done a last time and ends it, so that later output starts on a line of
  // its own.
  void Finish(int Done);

 private:
  void Draw(int Done);

  bool Enabled_;
  std::string Units_;
  int Total_;
  std::chrono::steady_clock::time_point Start_;
  std::chrono::steady_clock::time_point LastDrawn_;
  bool Drawn_ = false;
};
