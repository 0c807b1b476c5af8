// The entry routine: renders a picture into a file when the command line asks for it, and
// otherwise creates the two windows and runs the event loop until the main window closes.
#include "cli/command_line.h"
#include "core/float_env.h"
#include "toolkit/forms.h"
#include "ui/Main.h"
#include "ui/about.h"

int main(int argc, char** argv) {
  SetFloatEnvironment();
  // Before any Qt object exists: the command line runs where there is no display at all.
  if (SelectsCommandLine(argc, argv)) return RunCommandLine(argc, argv);
  TApplication application(argc, argv);
  try {
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutBox);
    Application->Run();
  } catch (const std::exception& E) {
    Application->ShowException(E);
  }
  return 0;
}
