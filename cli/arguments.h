// The command line's words read into what to do: a picture (or a part of one) to render into a
// file, a zoom film's frames to render or list, parts to join into one file, the help, the
// version, or a usage error and why; carrying it out is left to command_line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/film.h"
#include "cli/picture_writer.h"
#include "cli/view_text.h"
#include "core/region.h"

inline constexpr std::int32_t DefaultLimit = 1000;
inline constexpr std::int32_t DefaultPixels = PictureSize;
inline constexpr std::int32_t MaxThreads = 1024;
inline constexpr std::int32_t MaxLimit = 2147483647;  // the iteration limit runs from 1
// The window's option, which only the program with the window has.
inline constexpr std::string_view ViewOption = "--view";

struct TRenderRequest {
  TRegion Region{};  // a deep picture's: its numbers rounded to doubles
  std::int32_t Limit = DefaultLimit;
  std::int32_t Width = DefaultPixels;
  std::int32_t Height = DefaultPixels;
  std::optional<TPart> Part;  // only these rows, into a part file
  unsigned Threads = 0;       // one per hardware thread
  std::string Output;
  TImageFormat Format = TImageFormat::Bmp;
  bool Quiet = false;
  // A deep picture's exact view and precision; empty for a picture of today's arithmetic.
  std::optional<TDeepNumbers> Deep = {};
};

// A zoom film: Frame holds what every frame shares (the size, threads, format and quiet) with the
// target as its region, the first frame's limit as its limit and the file name pattern as its
// output.
struct TFilmRequest {
  TRenderRequest Frame;
  // The target's texts as given, and the precision of --precision (0: each deep frame's own).
  TDeepNumbers Target = {};
  TFramePattern Pattern;
  std::int32_t Frames = 1;
  std::int32_t LastLimit = DefaultLimit;  // the last frame's; Frame.Limit for a constant limit
  std::int32_t First = 0;                 // --range: the frames rendered, First to Last
  std::int32_t Last = 0;
  bool List = false;  // print the frames' views instead of rendering them
};

// The film's frame sizes and limits as FilmFrame takes them.
TFilm FilmOf(const TFilmRequest& Request);

struct TJoinRequest {
  std::vector<std::string> Parts;
  std::string Output;
  TImageFormat Format = TImageFormat::Bmp;
  bool Quiet = false;
};

// A search for nested mini-brots in a view given as --render takes it.
struct TFindRequest {
  TDeepNumbers View = {};             // the texts as given; no precision
  std::int32_t Limit = DefaultLimit;  // the highest period searched
  std::int32_t Depth = 1;             // nested mini-brots, 1 to MaxFindDepth
};
inline constexpr std::int32_t MaxFindDepth = 20;

struct THelpRequest {};
struct TVersionRequest {};

// Message names the bad argument and says why, e.g. "--size: '0' is not between 1 and 1000000".
struct TUsageError {
  std::string Message;
};

using TCommand = std::variant<TRenderRequest, TFilmRequest, TJoinRequest, TFindRequest,
                              THelpRequest, TVersionRequest, TUsageError>;

// Whether the words after the program's name ask for the command line rather than the window:
// one of them is one of the command line's options (--render, --film, --frames, --range, --list,
// --find, --depth, --join, --output, --limit, --size, --part, --precision, --threads, --quiet,
// --help, -h,
// --version), alone or
// with "=" and a value. Any other
// words, Qt's own options among them, are left to the window.
bool SelectsCommandLine(const std::vector<std::string_view>& Words);

// Reads the words after the program's name, left to right. Every option's values are the words
// that follow it, whatever they look like, so "--render -2.5 -2 4" reads three negative or
// positive numbers; a single value may also follow "=" ("--size=1000"). --join takes the words
// up to the next option. The first word that breaks the rules is the error; --help or --version
// ends the reading, and nothing may follow it.
TCommand ParseArguments(const std::vector<std::string_view>& Words);

// An option starts with "-" and a letter or a second "-"; "-5" and "-.5" are numbers, and a
// lone "-" is an argument.
bool LooksLikeOption(std::string_view Word);
