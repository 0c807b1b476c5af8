// The entry routine: renders a picture into a file when the command line asks for it, and
// otherwise creates the two windows and runs the event loop until the main window closes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/display_check.h"
#include "cli/display_connect.h"
#include "cli/window_view.h"
#include "core/float_env.h"
#include "toolkit/forms.h"
#include "ui/Main.h"
#include "ui/about.h"

int main(int argc, char** argv) {
  SetFloatEnvironment();
  // Before any Qt object exists: the command line runs where there is no display at all.
  if (SelectsCommandLine(argc, argv)) return RunCommandLine(argc, argv);
  const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  // A view to open at is read, and bad words reported as the command line reports them, before
  // any window opens.
  const auto view = ReadWindowView(words);
  if (const TUsageError* error = std::get_if<TUsageError>(&view)) {
    return ReportUsageError(error->Message);
  }
  // The words were right; the picture is beyond the window, and the line says how to render it.
  if (const TTooDeep* deep = std::get_if<TTooDeep>(&view)) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, deep->Message.c_str());
    return ExitUsage;
  }
  // Without a display Qt would end the process with a message of its own about plugins; say
  // plainly what is missing and what works without one.
  const TEnvironment environment = [](const char* Name) -> const char* {
    return std::getenv(Name);
  };
  if (!DisplayGiven(words, environment)) {
    std::fprintf(stderr, "%s\n", NoDisplayMessage(ProgramName).c_str());
    return 1;
  }
  // Nor when no display it would try opens: Qt would abort after several lines of its own.
  const auto displays = DisplaysToTry(words, environment);
  if (displays && std::none_of(displays->begin(), displays->end(), DisplayOpens)) {
    std::fprintf(stderr, "%s\n", UnopenedDisplayMessage(ProgramName, *displays).c_str());
    return 1;
  }
  TApplication application(argc, argv);
  try {
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutBox);
    if (const TWindowView* open = std::get_if<TWindowView>(&view)) {
      Application->HandleEvent([&] {
        MainForm->OpenView(open->Region, open->Limit);
        // The window became active during the render, with every button disabled: the focus
        // goes where a plain start puts it.
        if (!Application->Terminated()) MainForm->Reset->SetFocus();
      });
    }
    Application->Run();
  } catch (const std::exception& E) {
    Application->ShowException(E);
  }
  return 0;
}
