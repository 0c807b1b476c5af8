// A zoom film's frames: the region and limit of each frame, exact for the frames that are deep,
// and the file name each frame is written to; rendering them is left to command_line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/view_text.h"
#include "core/region.h"

// Frames of a film: 1 or more, up to this.
inline constexpr std::int32_t MaxFrames = 1000000;

struct TFilm {
  TRegion Target{};             // the last frame: X, Y and SIDE as --render takes them
  std::int32_t Frames = 1;      // F, 1 or more
  std::int32_t FirstLimit = 0;  // frame 0's limit
  std::int32_t LastLimit = 0;   // frame F - 1's; equal to FirstLimit for a constant limit
  std::int32_t Width = 400;     // the pictures' size, which sets the views' height
  std::int32_t Height = 400;
};

struct TFilmFrame {
  TRegion Region{};  // a deep frame's: its numbers rounded to doubles
  std::int32_t Limit = 0;
  std::optional<TDeepNumbers> Deep = {};  // a deep frame's exact view and precision
};

// Frame K (0 to F - 1) of a film that zooms at a constant rate from a view of side 4 (the
// default square's) to the target, every frame centred where the target is. With t = K / (F - 1)
// and everything in long double, then narrowed to double once:
//   side = 4 * 2^(log2(SIDE / 4) * t)
//   centre = (X + SIDE / 2, Y + SIDE * (H / W) / 2)   (the side spans the width; the view is
//            SIDE * H / W high, as --render draws it)
//   x = centre.x - side / 2,  y = centre.y - side * (H / W) / 2
//   limit = FirstLimit * 2^(log2(LastLimit / FirstLimit) * t), rounded to the nearest integer
//           (a constant limit stays as it is)
// The last frame (and the only one when F = 1) is the target and LastLimit themselves, bit for
// bit, rather than what the formulas round to.
TFilmFrame FilmFrame(const TFilm& Film, std::int32_t Frame);

// Frame K as it is drawn, Target holding the target's texts as given (Film.Target their doubles)
// and the precision every frame is drawn at (0: only the deep frames are, each at its own
// default). FilmFrame's frame, unless it is deep: a precision was given, or FilmFrame's doubles
// give neighbouring pixels the same coordinates, or the target's SIDE is too small for a double.
// A deep frame's X, Y and SIDE are the formulas above computed in MPFR at the target's precision
// and 64 bits more at least (and the frame's own plus 64), printed with the significant digits
// that precision holds: those texts are the frame's view, its precision Target's or the default
// of those texts. The last deep frame is the target's texts themselves. Its limit is FilmFrame's.
TFilmFrame FilmPicture(const TFilm& Film, const TDeepNumbers& Target, std::int32_t Frame);

// Whether FilmPicture may make frame K deep, told without computing it: true for every frame that
// is deep, and for the frames above the wall of a film whose target's SIDE is too small for a
// double (whose doubles come from the exact frame).
bool FilmFrameMayBeDeep(const TFilm& Film, const TDeepNumbers& Target, std::int32_t Frame);

// A film's file name holds one placeholder for the frame's number, as printf writes it: "%d",
// or "%0Nd" for at least N digits with leading zeros (N from 1 to 99).
struct TFramePattern {
  std::string Before;
  std::string After;
  int Digits = 0;  // 0 for "%d"
};

// The pattern of Name; empty unless Name holds exactly one placeholder and no other "%".
std::optional<TFramePattern> ReadFramePattern(std::string_view Name);

// E.g. "frames/zoom-00042.png" for frame 42 of "frames/zoom-%05d.png".
std::string FrameFileName(const TFramePattern& Pattern, std::int32_t Frame);
