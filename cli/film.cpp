#include "cli/film.h"

#include <algorithm>
#include <cctype>
#include <cmath>

TFilmFrame FilmFrame(const TFilm& Film, std::int32_t Frame) {
  if (Frame >= Film.Frames - 1) return {Film.Target, Film.LastLimit};
  using Wide = long double;
  const Wide t = Wide(Frame) / Wide(Film.Frames - 1);
  const Wide reference = MagnificationReference;
  const Wide side = reference * std::exp2(std::log2(Wide(Film.Target.Size) / reference) * t);
  const Wide aspect = Wide(Film.Height) / Wide(Film.Width);
  const Wide centreX = Wide(Film.Target.X) + Wide(Film.Target.Size) / 2;
  const Wide centreY = Wide(Film.Target.Y) + Wide(Film.Target.Size) * aspect / 2;
  TFilmFrame frame;
  frame.Region = {double(centreX - side / 2), double(centreY - side * aspect / 2), double(side)};
  frame.Limit = Film.FirstLimit;
  if (Film.LastLimit != Film.FirstLimit) {
    const Wide first = Film.FirstLimit;
    const Wide limit = std::round(first * std::exp2(std::log2(Wide(Film.LastLimit) / first) * t));
    const Wide least = std::min(Film.FirstLimit, Film.LastLimit);
    const Wide most = std::max(Film.FirstLimit, Film.LastLimit);
    frame.Limit = std::int32_t(std::clamp(limit, least, most));
  }
  return frame;
}

std::optional<TFramePattern> ReadFramePattern(std::string_view Name) {
  const std::size_t at = Name.find('%');
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t next = at + 1;
  TFramePattern pattern;
  if (next < Name.size() && Name[next] == '0') {
    ++next;
    std::size_t digits = 0;
    while (next + digits < Name.size() && digits < 3 &&
           std::isdigit(static_cast<unsigned char>(Name[next + digits])))
      ++digits;
    if (digits == 0 || digits > 2 || Name[next] == '0') return std::nullopt;
    pattern.Digits = std::stoi(std::string(Name.substr(next, digits)));
    next += digits;
  }
  if (next >= Name.size() || Name[next] != 'd') return std::nullopt;
  pattern.Before = std::string(Name.substr(0, at));
  pattern.After = std::string(Name.substr(next + 1));
  if (pattern.After.find('%') != std::string::npos) return std::nullopt;
  return pattern;
}

std::string FrameFileName(const TFramePattern& Pattern, std::int32_t Frame) {
  std::string number = std::to_string(Frame);
  if (int(number.size()) < Pattern.Digits)
    number.insert(0, std::size_t(Pattern.Digits) - number.size(), '0');
  return Pattern.Before + number + Pattern.After;
}
