// The text of the command line's progress bar: the share done, the count, the time taken and an
// estimate of the time left, fitted to the terminal's width; drawing it is left to progress_bar.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "0:07", "12:34", "1:02:03" for whole seconds rounded down; "--:--" when Seconds is negative or
// not finite.
std::string DurationText(double Seconds);

// E.g. "[##########..........]  50%  2000/4000 columns  0:12 elapsed, 0:12 left" for Done of
// Total Units after ElapsedSeconds. The time left is LeftSeconds when given (negative: not known
// yet), else what the rest takes at the rate the units done went. Never longer than Width - 1
// characters, so that the terminal does not wrap it: the bar shrinks, then goes, then the text is
// cut.
std::string ProgressLine(std::string_view Units, int Done, int Total, double ElapsedSeconds,
                         int Width, std::optional<double> LeftSeconds = std::nullopt);
