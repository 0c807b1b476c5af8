/*
 * Turns the command line's words into one command: a render, a film, a join of part files, a
 * search for mini-brots, a help or version request, or a usage error with its message. TReader
 * walks the words once. Each option and its values go into the request they belong to, and each
 * name is recorded so that a repeat is refused. Only after the last word does Read choose the
 * command from the options seen and check the rules between them. The render request also stores
 * what a join or a film shares: output, format, quiet, limit and size. These are copied into the
 * chosen command at the end.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "cli/deep_numbers.h"
#include "cli/picture_writer.h"
#include "cli/usage.h"
#include "cli/whole_numbers.h"
#include "core/deep/deep_view.h"
#include "core/limit_text.h"
#include "core/plane_number.h"
#include "core/quoted.h"

namespace {

constexpr std::string_view RenderOption = "--render";
constexpr std::string_view FilmOption = "--film";
constexpr std::string_view FramesOption = "--frames";
constexpr std::string_view RangeOption = "--range";
constexpr std::string_view ListOption = "--list";
constexpr std::string_view OutputOption = "--output";
constexpr std::string_view LimitOption = "--limit";
constexpr std::string_view SizeOption = "--size";
constexpr std::string_view ThreadsOption = "--threads";
constexpr std::string_view QuietOption = "--quiet";
constexpr std::string_view PartOption = "--part";
constexpr std::string_view PrecisionOption = "--precision";
constexpr std::string_view JoinOption = "--join";
constexpr std::string_view FindOption = "--find";
constexpr std::string_view DepthOption = "--depth";
constexpr std::string_view HelpOption = "--help";
constexpr std::string_view ShortHelpOption = "-h";
constexpr std::string_view VersionOption = "--version";

constexpr std::string_view BmpExtension = ".bmp";
constexpr std::string_view PngExtension = ".png";

// Every option of the command line, the help and the version among them.
constexpr std::string_view Options[] = {
    RenderOption,    FilmOption,    FramesOption, RangeOption, ListOption,      FindOption,
    DepthOption,     JoinOption,    OutputOption, LimitOption, SizeOption,      PartOption,
    PrecisionOption, ThreadsOption, QuietOption,  HelpOption,  ShortHelpOption, VersionOption};
// The options a search for mini-brots takes besides --find.
constexpr std::string_view FindOptions[] = {FindOption, DepthOption, LimitOption};
// The options that only a render or a film takes.
constexpr std::string_view RenderOnlyOptions[] = {
    RenderOption, FilmOption, FramesOption, RangeOption,     ListOption,
    LimitOption,  SizeOption, PartOption,   PrecisionOption, ThreadsOption};
// The options that only a film takes.
constexpr std::string_view FilmOnlyOptions[] = {FramesOption, RangeOption, ListOption};

// The number of words that --render, --film and --find each take after their name.
constexpr std::size_t RenderValues = 3;  // X Y SIDE

// Ending is in lower case.
bool EndsWithIgnoringCase(std::string_view Text, std::string_view Ending) {
  // The size test comes first, so that Text.end() - Ending.size() never reaches before the start.
  // Only the given character is lowered, so "shot.PNG" matches ".png", but an Ending with capitals
  // would never match.
  return Text.size() >= Ending.size() &&
         std::equal(Text.end() - Ending.size(), Text.end(), Ending.begin(),
                    [](char Given, char Lower) {
                      return std::tolower(static_cast<unsigned char>(Given)) == Lower;
                    });
}

// Empty when neither extension fits; the caller then writes the message.
std::optional<TImageFormat> FormatOf(std::string_view FileName) {
  if (EndsWithIgnoringCase(FileName, BmpExtension)) return TImageFormat::Bmp;
  if (EndsWithIgnoringCase(FileName, PngExtension)) return TImageFormat::Png;
  return std::nullopt;
}

// "N" for N x N, or "WxH" (or "WXH"); each side from 1 to MaxPixels.
std::variant<std::pair<std::int32_t, std::int32_t>, std::string> ReadSize(std::string_view Text) {
  // Only the first x or X splits the text: "640x480" gives the widths "640" and "480", and "2x3x4"
  // hands "3x4" to ReadCount as the height.
  const std::size_t x = Text.find_first_of("xX");
  if (x == std::string_view::npos) {
    const auto side = ReadCount(Text, 1, MaxPixels);
    if (const std::string* fault = std::get_if<std::string>(&side)) return *fault;
    // A single number makes a square picture.
    return std::pair(std::get<std::int32_t>(side), std::get<std::int32_t>(side));
  }
  std::int32_t sides[2] = {};
  const std::string_view texts[2] = {Text.substr(0, x), Text.substr(x + 1)};
  const char* names[2] = {"width", "height"};
  for (int i = 0; i < 2; ++i) {
    const auto side = ReadCount(texts[i], 1, MaxPixels);
    if (const std::string* fault = std::get_if<std::string>(&side))
      return std::string(names[i]) + " " + *fault;
    sides[i] = std::get<std::int32_t>(side);
  }
  return std::pair(sides[0], sides[1]);
}

// Whether Text is written as a whole number as ParseInteger reads them (leading spaces, then
// decimal with a sign or hexadecimal after its prefix), whatever its size.
bool IsIntegerText(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  const auto digits = [](std::string_view Digits, std::string_view Allowed) {
    return !Digits.empty() && Digits.find_first_not_of(Allowed) == std::string_view::npos;
  };
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (Text.substr(0, prefix.size()) == prefix)
      return digits(Text.substr(prefix.size()), "0123456789abcdefABCDEF");
  }
  if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) Text.remove_prefix(1);
  return digits(Text, "0123456789");
}

// An iteration limit from 1 to MaxLimit, decimal or hexadecimal as the iterations box reads it,
// or the message why not: a whole number out of that range says the range.
std::variant<std::int32_t, std::string> ReadLimit(std::string_view Text) {
  // A parsed value of 1 or more is taken as it is. "0", "-5", or a whole number ParseInteger
  // refuses get the range message; anything else gets the invalid-number message.
  const std::optional<std::int32_t> limit = ParseInteger(Text);
  if (limit && *limit >= 1) return *limit;
  if (limit || IsIntegerText(Text))
    return NotBetween(Text, 1, MaxLimit);
  return InvalidIntegerMessage(Text);
}

// "A-B" with A and B frame numbers; whether they lie in the film is checked once all is read.
std::variant<std::pair<std::int32_t, std::int32_t>, std::string> ReadRange(std::string_view Text) {
  // Both ends are bounded here only by MaxFrames - 1. The checks that A is not above B and that B
  // is below the frame count wait for CheckFilm, because --frames may come after --range.
  const auto range = ReadPair(Text, '-', {0, MaxFrames - 1}, {0, MaxFrames - 1});
  if (!range) return Quoted(Text) + " is not A-B, frames A to B counted from 0";
  return *range;
}

// "K/N" with 0 <= K < N.
std::variant<TPart, std::string> ReadPart(std::string_view Text) {
  // K may be up to MaxPixels - 1 and N from 1 to MaxPixels. "3/3" passes here but is refused on
  // the next line. Whether N fits the picture's height is left to CheckRender, since --size may
  // come later.
  const auto part = ReadPair(Text, '/', {0, MaxPixels - 1}, {1, MaxPixels});
  if (!part) return Quoted(Text) + " is not K/N, part K of N counted from 0";
  if (part->first >= part->second) return Quoted(Text) + ": K must be below N";
  return TPart{part->first, part->second};
}

// Reads the words in one pass. Words_ is held by reference, and Seen_, LimitText_ and RangeText_
// are views into those words, so the words must outlive the reader.
class TReader {
 public:
  explicit TReader(const std::vector<std::string_view>& Words) : Words_(Words) {}

  // Help and version are accepted only as the last word, and only after the words before them have
  // been read without fault. For example, "--render 0 0 1 --help" gives the help, while "--help
  // --quiet" is an error.
  TCommand Read() {
    while (Next_ < Words_.size()) {
      const std::string_view word = Words_[Next_++];
      if (word == HelpOption || word == ShortHelpOption || word == VersionOption) {
        if (Next_ < Words_.size()) {
          return TUsageError{"unexpected argument " + Quoted(Words_[Next_]) + " after " +
                             std::string(word)};
        }
        if (word == VersionOption) return TVersionRequest{};
        return THelpRequest{};
      }
      // Values are consumed inside ReadOption, so only stray words reach this test.
      if (!LooksLikeOption(word)) return TUsageError{"unexpected argument " + Quoted(word)};
      if (std::optional<std::string> fault = ReadOption(word)) return TUsageError{*fault};
    }
    // Precedence runs search, then join, then film, then single render; each check refuses the
    // options the chosen command does not take.
    if (Seen(FindOption)) return CheckFind();
    if (Seen(DepthOption)) return TUsageError{std::string(DepthOption) + ": only used with --find"};
    if (Seen(JoinOption)) {
      for (const std::string_view option : RenderOnlyOptions) {
        if (Seen(option)) return TUsageError{std::string(option) + ": not used with --join"};
      }
      if (!Seen(OutputOption)) return TUsageError{"missing --output FILE"};
      // A join's output, format and quiet flag were read into the render request and move over
      // here.
      Join_.Output = Request_.Output;
      Join_.Format = Request_.Format;
      Join_.Quiet = Request_.Quiet;
      return Join_;
    }
    if (Seen(FilmOption)) return CheckFilm();
    for (const std::string_view option : FilmOnlyOptions) {
      if (Seen(option)) return TUsageError{std::string(option) + ": only used with --film"};
    }
    // A FIRST:LAST limit survives only for a film; CheckFind refuses it the same way.
    if (LastLimit_) {
      return TUsageError{std::string(LimitOption) + ": " + Quoted(LimitText_) +
                         ", a limit that grows, is only used with --film"};
    }
    if (!Seen(RenderOption)) return TUsageError{"missing --render X Y SIDE"};
    if (!Seen(OutputOption)) return TUsageError{"missing --output FILE"};
    // Size and format faults are reported before any fault in the deep numbers.
    const TCommand render = CheckRender();
    if (std::holds_alternative<TUsageError>(render)) return render;
    return CheckDeep();
  }

 private:
  // Reads one option and its values; the message when they break the rules.
  std::optional<std::string> ReadOption(std::string_view Word) {
    // "--limit=5" splits into the name "--limit" and the attached value "5". "--output=" gives an
    // attached value that is present but empty.
    const std::size_t equals = Word.find('=');
    const std::string_view name = Word.substr(0, equals);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = Word.substr(equals + 1);

    // "--help=x" lands here as unknown, because the plain help and version words never reach
    // ReadOption.
    const bool known = name != HelpOption && name != ShortHelpOption && name != VersionOption &&
                       std::find(std::begin(Options), std::end(Options), name) != std::end(Options);
    if (name == ViewOption) {
      return std::string(ViewOption) + ": opens the window, which belongs to " + ProgramName +
             " (" + ProgramName + " --view ...)";
    }
    if (!known) return "unknown option " + Quoted(Word);
    const std::string prefix = std::string(name) + ": ";
    // The name is recorded before its values are read, so a second occurrence gets "given twice"
    // whatever follows it.
    if (Seen(name)) return prefix + "given twice";
    Seen_.push_back(name);

    if (name == QuietOption || name == ListOption) {
      if (attached) return prefix + "takes no value";
      (name == QuietOption ? Request_.Quiet : Film_.List) = true;
      return std::nullopt;
    }
    if (name == RenderOption || name == FilmOption || name == FindOption) {
      // Size minus Next_ cannot wrap, since Next_ never passes the word count. The attached form
      // is refused because three values cannot follow one '='.
      if (attached || Words_.size() - Next_ < RenderValues) {
        return prefix + "needs three numbers: X Y SIDE";
      }
      // The three words are taken whatever they look like; ReadDeepViewNumbers alone judges them.
      // A negative X such as "-0.5" therefore needs no special form.
      Numbers_ = ReadDeepViewNumbers(Words_[Next_], Words_[Next_ + 1], Words_[Next_ + 2]);
      Next_ += RenderValues;
      if (!Numbers_.Fault.empty()) return std::string(name) + " " + Numbers_.Fault;
      Request_.Region = Numbers_.Region();
      return std::nullopt;
    }
    if (name == JoinOption) {
      if (attached) return prefix + "takes the part files after a space";
      // The list of files ends at the first word that LooksLikeOption accepts, or at the end of
      // the words.
      while (Next_ < Words_.size() && !LooksLikeOption(Words_[Next_]))
        Join_.Parts.emplace_back(Words_[Next_++]);
      if (Join_.Parts.empty()) return prefix + "needs the part files";
      return std::nullopt;
    }

    // The value is either the attached one or the next word, whatever that is. "--output --quiet"
    // takes "--quiet" as the file name, which then fails the extension test.
    std::string_view value;
    if (attached) {
      value = *attached;
    } else if (Next_ < Words_.size()) {
      value = Words_[Next_++];
    } else {
      return prefix + "needs a value";
    }
    if (name == OutputOption) {
      const std::optional<TImageFormat> format = FormatOf(value);
      if (!format) return prefix + Quoted(value) + " does not end in .bmp or .png";
      Request_.Output = std::string(value);
      Request_.Format = *format;
    } else if (name == LimitOption) {
      // Kept to quote in the message that refuses a growing limit outside a film.
      LimitText_ = value;
      const std::size_t colon = value.find(':');
      if (colon == std::string_view::npos) {
        const auto limit = ReadLimit(value);
        if (const std::string* fault = std::get_if<std::string>(&limit)) return prefix + *fault;
        Request_.Limit = std::get<std::int32_t>(limit);
      } else {
        // A limit that grows from frame to frame: both ends follow the rule of a single limit.
        const auto first = ReadLimit(value.substr(0, colon));
        const auto last = ReadLimit(value.substr(colon + 1));
        if (std::holds_alternative<std::string>(first) ||
            std::holds_alternative<std::string>(last)) {
          // Either end failing gives one message for the whole pair, for example "100:0" or
          // "a:500".
          return prefix + Quoted(value) + " is not FIRST:LAST, two limits from 1 to " +
                 std::to_string(MaxLimit) + " for the first and the last frame";
        }
        Request_.Limit = std::get<std::int32_t>(first);
        LastLimit_ = std::get<std::int32_t>(last);
      }
    } else if (name == DepthOption) {
      const auto depth = ReadCount(value, 1, MaxFindDepth);
      if (const std::string* fault = std::get_if<std::string>(&depth)) return prefix + *fault;
      Find_.Depth = std::get<std::int32_t>(depth);
    } else if (name == FramesOption) {
      const auto frames = ReadCount(value, 1, MaxFrames);
      if (const std::string* fault = std::get_if<std::string>(&frames)) return prefix + *fault;
      Film_.Frames = std::get<std::int32_t>(frames);
    } else if (name == RangeOption) {
      const auto range = ReadRange(value);
      if (const std::string* fault = std::get_if<std::string>(&range)) return prefix + *fault;
      RangeText_ = value;
      Film_.First = std::get<0>(range).first;
      Film_.Last = std::get<0>(range).second;
    } else if (name == SizeOption) {
      const auto size = ReadSize(value);
      if (const std::string* fault = std::get_if<std::string>(&size)) return prefix + *fault;
      Request_.Width = std::get<0>(size).first;
      Request_.Height = std::get<0>(size).second;
    } else if (name == PartOption) {
      const auto part = ReadPart(value);
      if (const std::string* fault = std::get_if<std::string>(&part)) return prefix + *fault;
      Request_.Part = std::get<TPart>(part);
    } else if (name == PrecisionOption) {
      const auto bits = ReadCount(value, MinPrecision, MaxPrecision);
      if (const std::string* fault = std::get_if<std::string>(&bits)) return prefix + *fault;
      Precision_ = std::get<std::int32_t>(bits);
    } else {
      const auto count = ReadCount(value, 1, MaxThreads);
      if (const std::string* fault = std::get_if<std::string>(&count)) return prefix + *fault;
      Request_.Threads = static_cast<unsigned>(std::get<std::int32_t>(count));
    }
    return std::nullopt;
  }

  // A search takes only its own options, and a single limit.
  TCommand CheckFind() {
    // Seen_ holds --find itself, which FindOptions lists. --output, --size and the other options
    // are refused here.
    for (const std::string_view option : Seen_) {
      if (std::find(std::begin(FindOptions), std::end(FindOptions), option) ==
          std::end(FindOptions))
        return TUsageError{std::string(option) + ": not used with --find"};
    }
    if (LastLimit_) {
      return TUsageError{std::string(LimitOption) + ": " + Quoted(LimitText_) +
                         ", a limit that grows, is only used with --film"};
    }
    Find_.View = {Numbers_.X.Decimal, Numbers_.Y.Decimal, Numbers_.Side.Decimal, 0};
    // Without --limit this is the render request's own starting limit.
    Find_.Limit = Request_.Limit;
    return Find_;
  }

  // The rules between a film's options, once all are read.
  TCommand CheckFilm() {
    // A film has its own X Y SIDE, and its frames are not split into parts.
    for (const std::string_view option : {RenderOption, PartOption}) {
      if (Seen(option)) return TUsageError{std::string(option) + ": not used with --film"};
    }
    if (!Seen(FramesOption)) return TUsageError{"missing --frames F"};
    // --list lets a film go without an output pattern.
    if (!Seen(OutputOption) && !Film_.List) return TUsageError{"missing --output FILE"};
    if (Seen(OutputOption)) {
      const std::optional<TFramePattern> pattern = ReadFramePattern(Request_.Output);
      if (!pattern) {
        return TUsageError{"--output: " + Quoted(Request_.Output) +
                           " does not hold exactly one %d or %0Nd (such as %05d) for the frame's "
                           "number, and no other %"};
      }
      Film_.Pattern = *pattern;
    }
    // With PNG set, CheckRender's BMP size limit cannot refuse a film that only lists its frames.
    if (!Seen(OutputOption)) Request_.Format = TImageFormat::Png;  // a list writes no file
    if (Seen(RangeOption)) {
      const std::string prefix = std::string(RangeOption) + ": " + Quoted(RangeText_);
      // With "--frames 10 --range 3-12", the message says a film of 10 frames ends at frame 9.
      if (Film_.First > Film_.Last) return TUsageError{prefix + ": A must not be above B"};
      if (Film_.Last >= Film_.Frames) {
        return TUsageError{prefix + ": a film of " + std::to_string(Film_.Frames) +
                           " frames ends at frame " + std::to_string(Film_.Frames - 1)};
      }
    } else {
      // Without --range the whole film is drawn, frames 0 to Frames - 1.
      Film_.First = 0;
      Film_.Last = Film_.Frames - 1;
    }
    const TCommand frame = CheckRender();
    if (const TUsageError* error = std::get_if<TUsageError>(&frame)) return *error;
    // The last frame is the target: a deep one must have a precision that can be drawn.
    if (IsDeepView(Numbers_, Request_.Width, Request_.Height, Precision_.has_value())) {
      const auto deep = DeepNumbersOf(Numbers_, Request_.Width, Request_.Height, Precision_);
      if (const std::string* fault = std::get_if<std::string>(&deep))
        return TUsageError{std::string(FilmOption) + ": " + *fault};
    }
    Film_.Target = {Numbers_.X.Decimal, Numbers_.Y.Decimal, Numbers_.Side.Decimal,
                    Precision_.value_or(0)};
    // Copied after CheckRender has accepted it, so every frame shares the checked size, format and
    // limit.
    Film_.Frame = Request_;
    // Without FIRST:LAST, the last limit equals the first and the limit stays the same across the
    // film.
    Film_.LastLimit = LastLimit_.value_or(Request_.Limit);
    return Film_;
  }

  // A picture whose neighbouring pixels the doubles cannot tell apart, or one given a precision,
  // is deep.
  TCommand CheckDeep() {
    // Giving --precision alone makes a view deep, as the last argument tells IsDeepView.
    if (!IsDeepView(Numbers_, Request_.Width, Request_.Height, Precision_.has_value()))
      return Request_;
    auto deep = DeepNumbersOf(Numbers_, Request_.Width, Request_.Height, Precision_);
    if (const std::string* fault = std::get_if<std::string>(&deep))
      return TUsageError{std::string(RenderOption) + ": " + *fault};
    Request_.Deep = std::move(std::get<TDeepNumbers>(deep));
    return Request_;
  }

  // The rules between options, once all are read.
  TCommand CheckRender() const {
    const std::string size =
        std::to_string(Request_.Width) + " x " + std::to_string(Request_.Height);
    if (Request_.Part) {
      if (Request_.Format != TImageFormat::Png)
        return TUsageError{"--part: a part file is a PNG file; --output must end in .png"};
      if (Request_.Part->Count > Request_.Height) {
        return TUsageError{"--part: " + std::to_string(Request_.Part->Count) +
                           " parts of a picture of only " + std::to_string(Request_.Height) +
                           " rows"};
      }
    } else if (Request_.Format == TImageFormat::Bmp &&
               BmpFileSize(std::uint32_t(Request_.Width), std::uint32_t(Request_.Height)) >
                   LargestBmpFile) {
      return TUsageError{"--size: a BMP file of " + size +
                         " pixels would pass the format's limit of 4 GiB; write a .png file"};
    }
    return Request_;
  }

  // A linear search, over at most one entry per known option, since repeats are refused.
  bool Seen(std::string_view Name) const {
    return std::find(Seen_.begin(), Seen_.end(), Name) != Seen_.end();
  }

  const std::vector<std::string_view>& Words_;
  std::size_t Next_ = 0;
  std::vector<std::string_view> Seen_;
  // The join's output, format and quiet flag are kept here until the join is chosen.
  TRenderRequest Request_;  // also holds the output of a join, and what a film's frames share
  TJoinRequest Join_;
  TFilmRequest Film_;
  TFindRequest Find_;
  TViewNumbers Numbers_;                   // of --render, --film or --find
  std::optional<std::int32_t> Precision_;  // --precision
  std::optional<std::int32_t> LastLimit_;  // the last frame's limit of "--limit FIRST:LAST"
  std::string_view LimitText_;
  std::string_view RangeText_;
};

}  // namespace

// A film's frames share the frame request's region, size and first limit; the frame count and last
// limit come from the film request.
TFilm FilmOf(const TFilmRequest& Request) {
  return {Request.Frame.Region, Request.Frames,      Request.Frame.Limit,
          Request.LastLimit,    Request.Frame.Width, Request.Frame.Height};
}

// True when any word names a known option, alone or before '=', help and version included. Without
// one, the words go elsewhere.
bool SelectsCommandLine(const std::vector<std::string_view>& Words) {
  // With --view the words open the window at a view, and a --limit among them is the view's.
  if (std::find(Words.begin(), Words.end(), ViewOption) != Words.end()) {
    return false;
  }
  return std::any_of(Words.begin(), Words.end(), [](std::string_view Word) {
    // With no '=', find returns npos and the whole word is kept as the name.
    const std::string_view name = Word.substr(0, Word.find('='));
    return std::find(std::begin(Options), std::end(Options), name) != std::end(Options);
  });
}

TCommand ParseArguments(const std::vector<std::string_view>& Words) {
  // A fresh reader for each call, so the words need outlive only the call.
  return TReader(Words).Read();
}

// "-5" and "-0.5" are not options, so negative numbers pass as values. "-h", "-z" and "--anything"
// are options, and unknown ones are then refused by ReadOption.
bool LooksLikeOption(std::string_view Word) {
  return Word.size() >= 2 && Word[0] == '-' &&
         (Word[1] == '-' || std::isalpha(static_cast<unsigned char>(Word[1])));
}
