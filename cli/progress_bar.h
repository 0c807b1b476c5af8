// Draws the progress line on standard error, in place, when standard error is a terminal; the
// line's text is progress_line's, the estimate of the time left the caller's when it has one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/progress_line.h"
#include "cli/work_clock.h"

// Where the bar is drawn.
struct TTerminal {
  // The terminal's width in columns, read at every redraw, as the terminal may have been resized
  // since the last; 0 when it does not say.
  std::function<int()> Width;
  std::function<void(std::string_view)> Write;
};

// Standard error's terminal (TIOCGWINSZ), or none when standard error is not a terminal.
std::optional<TTerminal> StandardErrorTerminal();

// What puts Line in the place of the line drawn before, OldLength characters long, on a terminal
// now Width columns wide: a carriage return and the line, then erase what an older, longer line
// left to the right. A terminal made narrower than the old line rewraps it over several rows, the
// cursor on the last of them: the cursor first goes up to the first, and everything below is
// erased.
std::string Repaint(std::size_t OldLength, int Width, std::string_view Line);

class TProgressBar {
 public:
  // Draws nothing at all unless Enabled and standard error is a terminal.
  TProgressBar(bool Enabled, std::string Units, int Total);
  // Draws on Terminal (none: nothing), timed by Clock.
  TProgressBar(std::optional<TTerminal> Terminal, TWorkClock Clock, std::string Units, int Total);

  // Whether it draws at all: an estimate of the time left need not be made when it does not.
  bool Enabled() const { return Terminal_.has_value(); }

  // The seconds of work since the bar was made, the time stopped by Ctrl+Z left out.
  double WorkSeconds() { return Clock_.Seconds(); }

  // Redraws the line for Done of Total, at most a few times a second, with LeftSeconds as the
  // time left when given and Part as the share done of the unit under way (see TProgress).
  void Update(int Done, std::optional<double> LeftSeconds = std::nullopt, double Part = 0);

  // Counts Total of Units from now on: the work has moved on to another stage (a deep picture's
  // reference orbit, counted in passes, then its rows).
  void Count(std::string Units, int Total);

  // Draws the line for Done a last time and ends it, so that later output starts on a line of
  // its own.
  void Finish(int Done);

 private:
  void Draw(const TProgress& Progress);

  std::optional<TTerminal> Terminal_;
  TWorkClock Clock_;
  std::string Units_;
  int Total_;
  double LastDrawn_ = 0;
  bool Drawn_ = false;
  std::size_t Length_ = 0;  // of the line on the screen
};
