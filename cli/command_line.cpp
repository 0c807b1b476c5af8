#include "cli/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/band_render.h"
#include "cli/deep_numbers.h"
#include "cli/film.h"
#include "cli/part_join.h"
#include "cli/picture_writer.h"
#include "cli/png_guard.h"
#include "cli/progress_bar.h"
#include "cli/stop_signals.h"
#include "cli/usage.h"
#include "cli/work_estimate.h"
#include "core/band_engine.h"
#include "core/deep/deep_picture.h"
#include "core/find/mini_brot.h"
#include "core/plane_number.h"
#include "core/quoted.h"
#include "toolkit/output_file.h"

namespace {
const char* Program = ProgramName;

std::vector<std::string_view> WordsOf(int argc, char** argv) {
  return std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrintError(const std::string& Message) {
  std::fprintf(stderr, "%s: %s\n", Program, Message.c_str());
}

// What the program prints on standard output (the help, the version, a film's list), written
// as it comes; the first write that fails (a full disk, /dev/full, a closed descriptor) is told
// once at the end, as the exit code says only that something failed.
class TStandardOutput {
 public:
  void Write(const std::string& Text) {
    if (Fault_ == 0 && std::fputs(Text.c_str(), stdout) == EOF) Fault_ = errno;
  }

  // Flushes what is buffered; the exit code, after saying why when a write failed.
  int Finish() {
    if (Fault_ == 0 && std::fflush(stdout) != 0) Fault_ = errno;
    if (Fault_ == 0) return ExitSuccess;
    PrintError(std::string("cannot write: ") + std::strerror(Fault_));
    return ExitFailure;
  }

 private:
  int Fault_ = 0;
};

// Completes the file and gives it its name, unless a signal came first: after the rename the
// picture is there.
int Commit(TOutputFile& File, const TStopSignals& Signals) {
  File.Complete();
  if (Signals.Caught() != 0) return ExitForSignal(Signals.Caught());
  File.Commit();
  return ExitSuccess;
}

// For the exception being handled while Output was written: the exit code, after saying why
// unless a signal stopped the work; Memory says what the memory was for ("to join the parts").
// Any other exception goes on.
int FileFault(const std::string& Output, const std::string& Memory, const TStopSignals& Signals) {
  try {
    throw;
  } catch (const TOutputStopped&) {
    return ExitForSignal(Signals.Caught());
  } catch (const TFileError& Error) {
    PrintError(Error.what());
  } catch (const TPngError& Error) {
    PrintError("cannot write " + Quoted(Output) + ": " + Error.what());
  } catch (const std::bad_alloc&) {
    PrintError("not enough memory " + Memory);
  }
  return ExitFailure;
}

TRowRange RowsOf(const TRenderRequest& Request) {
  return Request.Part ? PartRows(Request.Height, *Request.Part) : TRowRange{0, Request.Height};
}

// What a picture's caller hears of it: Prepare, once the file is open and before the render,
// with the bands the render will take (false: stopped); Rows, with the rows done; and for a deep
// picture, before Prepare, Reference with the passes of its reference orbit done.
struct TPictureHooks {
  std::function<bool(const std::vector<TBand>& Bands)> Prepare;
  std::function<void(std::int32_t)> Rows;
  std::function<void(std::int64_t)> Reference;
};

// The deep picture of Request, its reference orbit computed; null when a signal stopped it.
std::shared_ptr<const TColumnPainter> PrepareDeep(const TRenderRequest& Request,
                                                  const TStopSignals& Signals,
                                                  const TPictureHooks& Hooks) {
  const TDeepView view{Request.Deep->X, Request.Deep->Y, Request.Deep->Side,     Request.Width,
                       Request.Height,  Request.Limit,   Request.Deep->Precision};
  std::shared_ptr<const TColumnPainter> picture =
      TDeepPicture::Prepare(view, [&](std::int64_t Passes) {
        if (Hooks.Reference) Hooks.Reference(Passes);
        return Signals.Caught() == 0;
      });
  if (Signals.Caught() != 0) return nullptr;
  return picture;
}

// Why the reference orbits of Requests' deep pictures do not fit in memory; empty when they do.
std::optional<std::string> DeepMemoryFault(const std::vector<TRenderRequest>& Requests) {
  std::int32_t largest = 0;
  for (const TRenderRequest& request : Requests)
    if (request.Deep) largest = std::max(largest, request.Limit);
  if (largest == 0) return std::nullopt;
  return ReferenceFault(largest, ReferenceMemory());
}

// Renders the picture of Request into its file; the exit code.
int WritePicture(const TRenderRequest& Request, const TStopSignals& Signals,
                 const TPictureHooks& Hooks) {
  try {
    // Opened first, so that a folder that cannot take the file is reported before the work.
    TOutputFile file(Request.Output, {[&] { return Signals.Caught() != 0; }});
    const TView view{Request.Region, Request.Limit, Request.Width,
                     Request.Height, Request.Part,  Request.Deep};
    const TRowRange rows = RowsOf(Request);
    const std::unique_ptr<TPictureWriter> writer =
        MakePictureWriter(Request.Format, view, rows.Count, file);
    std::shared_ptr<const TColumnPainter> painter;
    if (Request.Deep) {
      painter = PrepareDeep(Request, Signals, Hooks);
      if (!painter) return ExitForSignal(Signals.Caught());
    }
    // The bands RenderRows splits the rows into.
    if (!Hooks.Prepare(SplitIntoBands(rows.First, rows.Count, Request.Width, writer->BottomUp())))
      return ExitForSignal(Signals.Caught());
    const bool rendered = RenderRows(
        Request, rows, *writer,
        [&](std::int32_t Done) {
          Hooks.Rows(Done);
          return Signals.Caught() == 0;
        },
        painter);
    if (!rendered) return ExitForSignal(Signals.Caught());
    writer->Finish();
    return Commit(file, Signals);
  } catch (...) {
    return FileFault(Request.Output,
                     "for a picture of " + std::to_string(Request.Width) + " x " +
                         std::to_string(Request.Height) + " pixels",
                     Signals);
  }
}

// The work of the frames or the picture shown on a bar, estimated before the render when the
// bar is drawn, and the time left that follows, at the rate of the bar's work clock.
class TWorkShown {
 public:
  TWorkShown(TProgressBar& Bar, const TStopSignals& Signals) : Bar_(Bar), Signals_(Signals) {}

  // Estimates the work of each picture of Requests, all in Bands; false when stopped.
  // Deep pictures are not estimated: their time left is the rate of their work so far.
  bool Estimate(const std::vector<TRenderRequest>& Requests, const std::vector<TBand>& Bands) {
    if (!Bar_.Enabled()) return true;
    for (const TRenderRequest& request : Requests)
      if (request.Deep) return true;
    // The clock is read while the pre-pass runs, so that a stop during it is seen.
    const auto stopped = [&] {
      Bar_.WorkSeconds();
      return Signals_.Caught() != 0;
    };
    for (const TRenderRequest& request : Requests) {
      std::optional<TWorkMap> work = EstimateWork(request.Region, request.Limit, request.Width,
                                                  request.Height, Bands, request.Threads, stopped);
      if (!work) return false;
      Total_ += work->Total();
      Maps_.push_back(std::move(*work));
    }
    Start_ = Bar_.WorkSeconds();
    return true;
  }

  // The time left when picture Picture (counted from the first estimated) has Rows of its rows,
  // Width wide, done; empty when nothing was estimated.
  std::optional<double> Left(std::size_t Picture, std::int32_t Rows, std::int32_t Width) {
    if (Picture >= Maps_.size()) return std::nullopt;
    for (; Finished_ < Picture; ++Finished_) Before_ += Maps_[Finished_].Total();
    const double done = Before_ + Maps_[Picture].Done(std::uint64_t(Rows) * std::uint64_t(Width));
    return TimeLeft(Bar_.WorkSeconds() - Start_, done, Total_);
  }

 private:
  TProgressBar& Bar_;
  const TStopSignals& Signals_;
  std::vector<TWorkMap> Maps_;
  double Total_ = 0;
  std::size_t Finished_ = 0;  // pictures whose work is in Before_
  double Before_ = 0;
  double Start_ = 0;  // the bar's work seconds when the render began
};

// A deep picture's time left, from the rate of its work so far: while its reference orbit runs,
// the time the orbit's remaining passes (up to the limit) take at the rate of its passes so far;
// then the time the rows left take at the rate of the rows done.
class TDeepTimeLeft {
 public:
  explicit TDeepTimeLeft(TProgressBar& Bar) : Bar_(Bar), Start_(Bar.WorkSeconds()) {}

  double Reference(std::int64_t Passes, std::int32_t Limit) {
    return TimeLeft(Bar_.WorkSeconds() - Start_, double(Passes), double(Limit));
  }
  void BeginRows() { Start_ = Bar_.WorkSeconds(); }
  double Rows(std::int32_t Done, std::int32_t Total) {
    return TimeLeft(Bar_.WorkSeconds() - Start_, Done, Total);
  }

 private:
  TProgressBar& Bar_;
  double Start_;
};

// A signal that stops the work ends the process when signals ends, after the file is gone. A deep
// picture's bar counts its reference orbit's passes first, then its rows.
int RenderToFile(const TRenderRequest& Request) {
  if (const std::optional<std::string> fault = DeepMemoryFault({Request})) {
    PrintError(*fault);
    return ExitFailure;
  }
  const TStopSignals signals;
  const std::int32_t rows = RowsOf(Request).Count;
  constexpr const char* RowUnits = "rows";
  TProgressBar progress(!Request.Quiet, RowUnits, rows);
  TWorkShown work(progress, signals);
  TDeepTimeLeft deep(progress);
  bool reference = false;  // the bar counts the reference orbit's passes
  bool begun = false;      // the file is open and the work under way
  std::int32_t passes = 0;
  std::int32_t done = 0;
  const int code = WritePicture(
      Request, signals,
      {[&](const std::vector<TBand>& Bands) {
         begun = true;
         if (reference) progress.Count(RowUnits, rows);
         reference = false;
         deep.BeginRows();
         return work.Estimate({Request}, Bands);
       },
       [&](std::int32_t Rows) {
         done = Rows;
         progress.Update(Rows, Request.Deep ? std::optional<double>(deep.Rows(Rows, rows))
                                            : work.Left(0, Rows, Request.Width));
       },
       [&](std::int64_t Passes) {
         begun = true;
         if (!reference) progress.Count("reference passes", Request.Limit);
         reference = true;
         passes = std::int32_t(std::min<std::int64_t>(Passes, Request.Limit));
         progress.Update(passes, deep.Reference(Passes, Request.Limit));
       }});
  // A file refused before any work ends on its message alone; stopped during the orbit, the line
  // says how far the orbit went.
  if (code == ExitFailure && !begun) return code;
  progress.Finish(reference ? passes : done);
  return code;
}

// One line a frame, "K --render X Y SIDE --limit N", each number the shortest decimal that reads
// back to the frame's double, so that the rest of the line given to --render makes that frame; a
// deep frame's numbers are its exact texts, and " --precision P" follows.
int ListFilm(const TFilmRequest& Request) {
  const TFilm film = FilmOf(Request);
  TStandardOutput out;
  for (std::int32_t k = Request.First; k <= Request.Last; ++k) {
    const TFilmFrame frame = FilmPicture(film, Request.Target, k);
    std::string line = std::to_string(k) + " --render ";
    if (frame.Deep) {
      line += frame.Deep->X + " " + frame.Deep->Y + " " + frame.Deep->Side;
    } else {
      line += PlaneNumberText(frame.Region.X) + " " + PlaneNumberText(frame.Region.Y) + " " +
              PlaneNumberText(frame.Region.Size);
    }
    line += " --limit " + std::to_string(frame.Limit);
    if (frame.Deep) line += " --precision " + std::to_string(frame.Deep->Precision);
    out.Write(line + "\n");
  }
  return out.Finish();
}

// Each frame is rendered and written as --render writes its picture; the bar counts frames, and
// its time left is the estimated work of all of them, estimated once the first frame's file is
// open (every frame has the same size, so the same bands), unless a frame is deep. A deep frame's
// exact view is computed only when its turn comes, so that a long film does not hold them all.
int RenderFilm(const TFilmRequest& Request) {
  if (Request.List) return ListFilm(Request);
  const TStopSignals signals;
  const TFilm film = FilmOf(Request);
  std::vector<TRenderRequest> pictures;
  std::vector<TRenderRequest> deep;  // the frames that may be deep, for their limits
  for (std::int32_t k = Request.First; k <= Request.Last; ++k) {
    const TFilmFrame frame = FilmFrame(film, k);
    TRenderRequest& picture = pictures.emplace_back(Request.Frame);
    picture.Region = frame.Region;
    picture.Limit = frame.Limit;
    picture.Output = FrameFileName(Request.Pattern, k);
    if (FilmFrameMayBeDeep(film, Request.Target, k)) {
      deep.push_back(picture);
      deep.back().Deep = TDeepNumbers{};
    }
  }
  if (const std::optional<std::string> fault = DeepMemoryFault(deep)) {
    PrintError(*fault);
    return ExitFailure;
  }
  TProgressBar progress(!Request.Frame.Quiet, "frames", std::int32_t(pictures.size()));
  TWorkShown work(progress, signals);
  std::int32_t done = 0;
  bool begun = false;  // the first frame's file is open and its work under way
  int code = ExitSuccess;
  for (std::size_t i = 0; i < pictures.size() && code == ExitSuccess; ++i) {
    TFilmFrame frame = FilmPicture(film, Request.Target, Request.First + std::int32_t(i));
    pictures[i].Region = frame.Region;
    pictures[i].Deep = std::move(frame.Deep);
    code = WritePicture(
        pictures[i], signals,
        {[&](const std::vector<TBand>& Bands) {
           begun = true;
           return i > 0 || !deep.empty() || work.Estimate(pictures, Bands);
         },
         [&](std::int32_t Rows) {
           // The frame under way counts by its rows, so that the share grows smoothly.
           progress.Update(done, work.Left(i, Rows, Request.Frame.Width),
                           double(Rows) / double(RowsOf(pictures[i]).Count));
         },
         [&](std::int64_t) {
           begun = true;
           progress.Update(done, work.Left(i, 0, Request.Frame.Width));
         }});
    if (code == ExitSuccess) progress.Update(++done, work.Left(i + 1, 0, Request.Frame.Width));
    pictures[i].Deep.reset();
  }
  if (code == ExitFailure && !begun) return code;  // as a picture refused before any work
  progress.Finish(done);
  return code;
}

// The --render words of a found mini-brot's framed view, with the precision --render would choose
// at its default size when the view is deep.
std::string FramedWords(const TMiniBrot& Found) {
  std::string words = "--render " + Found.Framed.X + " " + Found.Framed.Y + " " +
                      Found.Framed.Side + " --limit " + std::to_string(Found.FrameLimit);
  const TViewNumbers numbers =
      ReadDeepViewNumbers(Found.Framed.X, Found.Framed.Y, Found.Framed.Side);
  if (numbers.Fault.empty() && IsDeepView(numbers, DefaultPixels, DefaultPixels, false)) {
    const auto deep = DeepNumbersOf(numbers, DefaultPixels, DefaultPixels, std::nullopt);
    if (const TDeepNumbers* view = std::get_if<TDeepNumbers>(&deep))
      words += " --precision " + std::to_string(view->Precision);
  }
  return words;
}

// Each level found, five lines: "level K", "period P", "nucleus X Y", "size S" and
// "view --render ..."; a level that is not found ends the list with one line on standard error
// and exit status 1.
int FindMiniBrots(const TFindRequest& Request) {
  TStandardOutput out;
  const std::vector<TFindResult> levels =
      FindNested({Request.View.X, Request.View.Y, Request.View.Side}, Request.Limit, Request.Depth);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    if (const TMiniBrot* found = std::get_if<TMiniBrot>(&levels[k])) {
      out.Write("level " + std::to_string(k + 1) + "\nperiod " + std::to_string(found->Period) +
                "\nnucleus " + found->NucleusX + " " + found->NucleusY + "\nsize " + found->Size +
                "\nview " + FramedWords(*found) + "\n");
      continue;
    }
    // What was found is written before the line that says why the search ended.
    out.Finish();
    const TFindFailure failure = std::get<TFindFailure>(levels[k]);
    std::string message = "no mini-brot found";
    if (k > 0) message += " at level " + std::to_string(k + 1);
    message += ": " + FindFaultText(failure.Fault);
    if (failure.Period > 0) message += " (box period " + std::to_string(failure.Period) + ")";
    PrintError(message);
    return ExitFailure;
  }
  return out.Finish();
}

int JoinToFile(const TJoinRequest& Request) {
  const TStopSignals signals;
  try {
    // Every part is checked before the file is begun.
    const TJoinPlan plan = PlanJoin(Request.Parts);
    TOutputFile file(Request.Output, {[&] { return signals.Caught() != 0; }});
    const std::unique_ptr<TPictureWriter> writer =
        MakePictureWriter(Request.Format, plan.Whole, plan.Whole.Height, file);
    TProgressBar progress(!Request.Quiet, "rows", plan.Whole.Height);
    std::int32_t done = 0;
    const bool joined = JoinParts(plan, *writer, [&](std::int32_t Rows) {
      done = Rows;
      progress.Update(Rows);
      return signals.Caught() == 0;
    });
    progress.Finish(done);
    if (!joined) return ExitForSignal(signals.Caught());
    writer->Finish();
    return Commit(file, signals);
  } catch (const TJoinError& Error) {
    PrintError(Error.what());
    return ExitUsage;
  } catch (const std::length_error&) {
    PrintError("cannot write " + Quoted(Request.Output) +
               ": the picture would pass a BMP file's limit of 4 GiB; write a .png file");
    return ExitUsage;
  } catch (...) {
    return FileFault(Request.Output, "to join the parts", signals);
  }
}
}  // namespace

int ReportUsageError(const std::string& Message, const char* Name) {
  std::fprintf(stderr, "%s: %s\n%s\n", Name, Message.c_str(), UsageLine(Name).c_str());
  return ExitUsage;
}

bool SelectsCommandLine(int argc, char** argv) {
  return SelectsCommandLine(WordsOf(argc, argv));
}

int RunCommandLine(int argc, char** argv, const char* Name) {
  Program = Name;
  const TCommand command = ParseArguments(WordsOf(argc, argv));
  if (const TUsageError* error = std::get_if<TUsageError>(&command)) {
    return ReportUsageError(error->Message, Program);
  }
  if (std::holds_alternative<THelpRequest>(command) ||
      std::holds_alternative<TVersionRequest>(command)) {
    TStandardOutput out;
    out.Write(std::holds_alternative<THelpRequest>(command) ? HelpText(Program)
                                                            : VersionText(Program) + "\n");
    return out.Finish();
  }
  if (const TJoinRequest* join = std::get_if<TJoinRequest>(&command)) return JoinToFile(*join);
  if (const TFilmRequest* film = std::get_if<TFilmRequest>(&command)) return RenderFilm(*film);
  if (const TFindRequest* find = std::get_if<TFindRequest>(&command)) return FindMiniBrots(*find);
  return RenderToFile(std::get<TRenderRequest>(command));
}
