#include "cli/command_line.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/output_file.h"
#include "cli/picture_writer.h"
#include "cli/progress_bar.h"
#include "cli/stop_signals.h"
#include "cli/usage.h"
#include "core/render_engine.h"

namespace {
// How long the main thread waits for a column before it looks at the signals and redraws the
// progress bar: well inside the tenth of a second in which Ctrl+C must take effect.
constexpr std::chrono::milliseconds PollInterval{10};

std::vector<std::string_view> WordsOf(int argc, char** argv) {
  return std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrintError(const std::string& Message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, Message.c_str());
}

// Renders the picture into Colours; false when a signal stopped it.
bool Render(const TRenderRequest& Request, TColourValue* Colours, const TStopSignals& Signals) {
  TRenderEngine engine(Request.Threads);
  engine.Start(Request.Region, Request.Limit, Request.Pixels, Colours);
  TProgressBar progress(!Request.Quiet, "columns", Request.Pixels);
  // The signals are looked at after every wait, whether it ended with a column or not: columns
  // that keep finishing within the interval must not put off a stop.
  for (int column = 0; column < Request.Pixels;) {
    if (engine.WaitForColumn(column, PollInterval)) ++column;
    if (Signals.Caught() != 0) {
      engine.Cancel();
      progress.Finish(column);
      return false;
    }
    progress.Update(column);
  }
  progress.Finish(Request.Pixels);
  return true;
}

// A signal that stops the work ends the process when signals ends, after the file is gone.
int RenderToFile(const TRenderRequest& Request) {
  const TStopSignals signals;
  try {
    // Opened first, so that a folder that cannot take the file is reported before the work.
    TOutputFile file(Request.Output, {[&] { return signals.Caught() != 0; }});
    const std::size_t pixels = std::size_t(Request.Pixels) * std::size_t(Request.Pixels);
    // Every colour is written by the engine before it is read: no need to clear them first.
    const std::unique_ptr<TColourValue[]> colours(new TColourValue[pixels]);
    if (!Render(Request, colours.get(), signals)) return ExitForSignal(signals.Caught());

    TProgressBar progress(!Request.Quiet, "rows written", Request.Pixels);
    std::int32_t rowsWritten = 0;
    const bool written =
        WritePicture(colours.get(), Request.Pixels, Request.Format, file, [&](std::int32_t Rows) {
          rowsWritten = Rows;
          progress.Update(Rows);
          return signals.Caught() == 0;
        });
    progress.Finish(rowsWritten);
    if (!written) return ExitForSignal(signals.Caught());
    file.Complete();
    // The last chance to stop: after the rename the picture is there.
    if (signals.Caught() != 0) return ExitForSignal(signals.Caught());
    file.Commit();
  } catch (const TOutputStopped&) {
    return ExitForSignal(signals.Caught());
  } catch (const TFileError& Error) {
    PrintError(Error.what());
    return ExitFailure;
  } catch (const std::bad_alloc&) {
    PrintError("not enough memory for a picture of " + std::to_string(Request.Pixels) + " x " +
               std::to_string(Request.Pixels) + " pixels");
    return ExitFailure;
  }
  return ExitSuccess;
}
}  // namespace

bool SelectsCommandLine(int argc, char** argv) {
  return SelectsCommandLine(WordsOf(argc, argv));
}

int RunCommandLine(int argc, char** argv) {
  const TCommand command = ParseArguments(WordsOf(argc, argv));
  if (const TUsageError* error = std::get_if<TUsageError>(&command)) {
    PrintError(error->Message);
    std::fprintf(stderr, "%s\n", UsageLine().c_str());
    return ExitUsage;
  }
  if (std::holds_alternative<THelpRequest>(command)) {
    std::fputs(HelpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? ExitSuccess : ExitFailure;
  }
  if (std::holds_alternative<TVersionRequest>(command)) {
    std::printf("%s\n", VersionText().c_str());
    return std::fflush(stdout) == 0 ? ExitSuccess : ExitFailure;
  }
  return RenderToFile(std::get<TRenderRequest>(command));
}
