/*
 * Turns counts and times into one line of text: the inputs are clamped into range, the time left
 * comes from the caller or from the rate so far, and the fullest form that fits in Width - 1
 * columns is returned.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int SecondsPerMinute = 60;
constexpr int SecondsPerHour = 3600;
// The bar's inside: never wider than this, and left out when narrower than the least.
constexpr int WidestBar = 40;
constexpr int NarrowestBar = 10;
constexpr char DoneMark = '#';
constexpr char ToDoMark = '.';
}  // namespace

std::string DurationText(double Seconds) {
  if (!std::isfinite(Seconds) || Seconds < 0) return "--:--";
  // Capped at 1e15 seconds so that the conversion to long long cannot overflow.
  const long long whole = static_cast<long long>(std::min(Seconds, 1e15));
  char text[48];
  const long long hours = whole / SecondsPerHour;
  const long long minutes = whole % SecondsPerHour / SecondsPerMinute;
  const long long seconds = whole % SecondsPerMinute;
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
  }
  return text;
}

std::string ProgressLine(std::string_view Units, const TProgress& Progress, int Width) {
  const int total = std::max(Progress.Total, 0);
  const int done = std::clamp(Progress.Done, 0, total);
  // Part counts only while units remain, so a finished count shows exactly 100 %; a Total of 0
  // counts as all done.
  const double part = done < total ? std::clamp(Progress.Part, 0.0, 1.0) : 0.0;
  const double share = total > 0 ? std::min((double(done) + part) / double(total), 1.0) : 1.0;
  const double elapsed = Progress.ElapsedSeconds;
  // Without an estimate: 0 when finished, -1 (shown as --:--) before the first unit, else the rate
  // so far, e.g. 100 of 400 rows in 10 s leaves 30 s.
  const double left = Progress.LeftSeconds ? *Progress.LeftSeconds
                      : done >= total      ? 0.0
                      : done > 0           ? elapsed * double(total - done) / double(done)
                                           : -1.0;
  // Rounded down, so a share of 99.9 % shows 99 until all is done.
  const int whole = int(share * 100);
  const std::string leftText = DurationText(left) + " left";
  char percent[8];
  // Three places, so that the rest of the line keeps still as the share grows.
  std::snprintf(percent, sizeof percent, "%3d%%", whole);
  const std::string timed =
      std::string(percent) + "  " + DurationText(elapsed) + " elapsed, " + leftText;
  const std::string counts = std::string(percent) + "  " + std::to_string(done) + "/" +
                             std::to_string(total) + " " + std::string(Units) + "  " +
                             DurationText(elapsed) + " elapsed, " + leftText;
  const int room = Width - 1;
  // E.g. a Width of 80 and a count of 50 characters leave 79 - 50 - 4 = 25 for the bar's inside.
  const int barInside = std::min(WidestBar, room - int(counts.size()) - 4);  // "[", "]", 2 blanks
  if (barInside >= NarrowestBar) {
    // Rounded down: half of 25 fills 12 marks.
    const int filled = int(share * barInside);
    std::string line(1, '[');
    line.append(std::size_t(filled), DoneMark);
    line.append(std::size_t(barInside - filled), ToDoMark);
    line += "]  ";
    line += counts;
    return line;
  }
  // The shorter forms, from the fullest; the first that fits is drawn.
  const std::string forms[] = {counts, timed, std::to_string(whole) + "% " + leftText, leftText};
  for (const std::string& form : forms) {
    if (int(form.size()) <= room) return form;
  }
  return "";
}
