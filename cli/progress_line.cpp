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

std::string ProgressLine(std::string_view Units, int Done, int Total, double ElapsedSeconds,
                         int Width, std::optional<double> LeftSeconds) {
  Done = std::clamp(Done, 0, std::max(Total, 0));
  const double share = Total > 0 ? double(Done) / double(Total) : 1.0;
  const double left = LeftSeconds ? *LeftSeconds
                      : Done > 0  ? ElapsedSeconds * double(Total - Done) / double(Done)
                                  : -1.0;
  char percent[8];
  // Three places, so that the rest of the line keeps still as the share grows.
  std::snprintf(percent, sizeof percent, "%3d%%", int(share * 100));
  const std::string counts = std::string(percent) + "  " + std::to_string(Done) + "/" +
                             std::to_string(Total) + " " + std::string(Units) + "  " +
                             DurationText(ElapsedSeconds) + " elapsed, " + DurationText(left) +
                             " left";
  const int room = Width - 1;
  if (room <= 0) return "";
  const int barInside = std::min(WidestBar, room - int(counts.size()) - 4);  // "[", "]", 2 blanks
  if (barInside < NarrowestBar) return counts.substr(0, std::size_t(room));
  const int filled = int(share * barInside);
  std::string line(1, '[');
  line.append(std::size_t(filled), DoneMark);
  line.append(std::size_t(barInside - filled), ToDoMark);
  line += "]  ";
  line += counts;
  return line;
}
