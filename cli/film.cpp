#include "cli/film.h"

#include <mpfr.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/deep/deep_view.h"
#include "core/plane_number.h"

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

namespace {
// Significant decimal digits that hold a number of Bits bits and a little more.
std::size_t DigitsFor(mpfr_prec_t Bits) {
  return std::size_t(std::ceil(double(Bits) * std::log10(2.0))) + 2;
}

// Value as a decimal of Digits significant digits, "-1.2345e-67", trailing zeros dropped.
std::string DecimalText(const mpfr_t Value, std::size_t Digits) {
  if (mpfr_zero_p(Value)) return "0";
  mpfr_exp_t exponent = 0;
  char* raw = mpfr_get_str(nullptr, &exponent, 10, Digits, Value, MPFR_RNDN);
  std::string digits(raw);
  mpfr_free_str(raw);
  std::string text;
  std::size_t first = 0;
  if (digits.front() == '-') {
    text.push_back('-');
    first = 1;
  }
  std::size_t end = digits.size();
  while (end > first + 1 && digits[end - 1] == '0') --end;
  text.push_back(digits[first]);
  if (end > first + 1) {
    text.push_back('.');
    text.append(digits, first + 1, end - first - 1);
  }
  // The digits stand for 0.DIGITS * 10^exponent.
  if (exponent != 1) {
    text.push_back('e');
    text.append(std::to_string(exponent - 1));
  }
  return text;
}

// Frame K's X, Y and SIDE by FilmFrame's formulas, in MPFR at Bits bits.
TDeepNumbers ExactFrame(const TFilm& Film, const TDeepNumbers& Target, std::int32_t Frame,
                        mpfr_prec_t Bits) {
  mpfr_t x, y, side, t, frameSide, aspect, half, corner;
  mpfr_inits2(Bits, x, y, side, t, frameSide, aspect, half, corner, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_str(x, Target.X.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(y, Target.Y.c_str(), 10, MPFR_RNDN);
  mpfr_set_str(side, Target.Side.c_str(), 10, MPFR_RNDN);
  // side_k = 4 * 2^(log2(SIDE / 4) * t), t = K / (F - 1)
  mpfr_set_si(t, Frame, MPFR_RNDN);
  mpfr_div_si(t, t, Film.Frames - 1, MPFR_RNDN);
  mpfr_div_d(frameSide, side, MagnificationReference, MPFR_RNDN);
  mpfr_log2(frameSide, frameSide, MPFR_RNDN);
  mpfr_mul(frameSide, frameSide, t, MPFR_RNDN);
  mpfr_exp2(frameSide, frameSide, MPFR_RNDN);
  mpfr_mul_d(frameSide, frameSide, MagnificationReference, MPFR_RNDN);
  mpfr_set_si(aspect, Film.Height, MPFR_RNDN);
  mpfr_div_si(aspect, aspect, Film.Width, MPFR_RNDN);
  // x = X + SIDE / 2 - side_k / 2
  mpfr_div_2ui(half, side, 1, MPFR_RNDN);
  mpfr_add(corner, x, half, MPFR_RNDN);
  mpfr_div_2ui(half, frameSide, 1, MPFR_RNDN);
  mpfr_sub(x, corner, half, MPFR_RNDN);
  // y = Y + SIDE * (H / W) / 2 - side_k * (H / W) / 2
  mpfr_mul(half, side, aspect, MPFR_RNDN);
  mpfr_div_2ui(half, half, 1, MPFR_RNDN);
  mpfr_add(corner, y, half, MPFR_RNDN);
  mpfr_mul(half, frameSide, aspect, MPFR_RNDN);
  mpfr_div_2ui(half, half, 1, MPFR_RNDN);
  mpfr_sub(y, corner, half, MPFR_RNDN);
  const std::size_t digits = DigitsFor(Bits);
  TDeepNumbers texts{DecimalText(x, digits), DecimalText(y, digits), DecimalText(frameSide, digits),
                     0};
  mpfr_clears(x, y, side, t, frameSide, aspect, half, corner, static_cast<mpfr_ptr>(nullptr));
  return texts;
}

// A deep frame's precision: the film's, or the default of its texts (at least MinPrecision).
std::int64_t FramePrecision(const TFilm& Film, const TDeepNumbers& Target,
                            const TDeepNumbers& Texts) {
  if (Target.Precision != 0) return Target.Precision;
  return DefaultPrecision(Texts.X, Texts.Y, Texts.Side, Film.Width, Film.Height)
      .value_or(MaxPrecision);
}

// Whether Region's pixels are so far apart against its numbers' size (over 2^12 units in the last
// place of the largest) that no two neighbours can share a double: most frames of a film, told
// without going through every column and row.
bool ClearlyApart(const TRegion& Region, std::int32_t Width, std::int32_t Height) {
  const double aspect = double(Height) / double(Width);
  const double largest =
      std::max({std::abs(Region.X), std::abs(Region.Y), std::abs(Region.X + Region.Size),
                std::abs(Region.Y + Region.Size * aspect), 1.0});
  return Region.Size / double(Width) > largest * 0x1p-40;
}

// Whether the frame of Region is past the doubles' reach.
bool Mosaic(const TRegion& Region, std::int32_t Width, std::int32_t Height) {
  return !ClearlyApart(Region, Width, Height) && NeighboursShareCoordinates(Region, Width, Height);
}

TRegion DoublesOf(const TDeepNumbers& Texts) {
  return {ReadPlaneNumber(Texts.X).Value, ReadPlaneNumber(Texts.Y).Value,
          ReadPlaneNumber(Texts.Side).Value};
}
}  // namespace

bool FilmFrameMayBeDeep(const TFilm& Film, const TDeepNumbers& Target, std::int32_t Frame) {
  // Today's formulas need the target's SIDE as a double above 0.
  return Target.Precision != 0 || !(Film.Target.Size > 0) ||
         Mosaic(FilmFrame(Film, Frame).Region, Film.Width, Film.Height);
}

TFilmFrame FilmPicture(const TFilm& Film, const TDeepNumbers& Target, std::int32_t Frame) {
  TFilmFrame frame = FilmFrame(Film, Frame);
  if (!FilmFrameMayBeDeep(Film, Target, Frame)) return frame;
  const bool last = Frame >= Film.Frames - 1;
  const bool given = Target.Precision != 0;
  const bool doubles = Film.Target.Size > 0;
  TDeepNumbers texts = Target;
  if (!last) {
    // The target's precision and 64 bits more; then at least the frame's own and 64 more.
    mpfr_prec_t bits = mpfr_prec_t(FramePrecision(Film, Target, Target)) + 64;
    for (;;) {
      texts = ExactFrame(Film, Target, Frame, bits);
      const mpfr_prec_t needed = mpfr_prec_t(FramePrecision(Film, Target, texts)) + 64;
      if (needed <= bits) break;
      bits = needed;
    }
  }
  const TRegion region = DoublesOf(texts);
  if (!doubles && !given && region.Size > 0 && !Mosaic(region, Film.Width, Film.Height)) {
    // A frame above the wall of a film whose target is beyond the doubles: its doubles.
    frame.Region = region;
    return frame;
  }
  texts.Precision =
      std::int32_t(std::min<std::int64_t>(FramePrecision(Film, Target, texts), MaxPrecision));
  frame.Region = region;
  frame.Deep = std::move(texts);
  return frame;
}
