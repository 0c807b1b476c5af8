// The text of the command line's progress bar: the share done, the count, the time taken and an
// estimate of the time left, fitted to the terminal's width; drawing it is left to progress_bar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "0:07", "12:34", "1:02:03" for whole seconds rounded down; "--:--" when Seconds is negative or
// not finite.
std::string DurationText(double Seconds);

// Where the work stands when the line is drawn.
struct TProgress {
  int Done = 0;  // whole units: rows, frames
  int Total = 0;
  // How much of the unit under way is done, 0 to 1 (a film's frame by its rows), so that the share
  // grows smoothly between whole units.
  double Part = 0;
  double ElapsedSeconds = 0;
  // The time left when the caller has an estimate (negative: not known yet), else what the rest
  // takes at the rate the units done went.
  std::optional<double> LeftSeconds;
};

// E.g. "[##########..........]  50%  2000/4000 columns  0:12 elapsed, 0:12 left" for Progress of
// Units. Never longer than Width - 1 characters, so that the terminal does not wrap it: the bar
// shrinks, then goes; then the count goes (" 50%  0:12 elapsed, 0:12 left"), then the time taken
// ("50% 0:12 left"), then the share ("0:12 left"). Every form ends in the time left, and none is
// cut inside a word: when not even the time left fits, the line is empty.
std::string ProgressLine(std::string_view Units, const TProgress& Progress, int Width);
