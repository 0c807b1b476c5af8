// The entry routine: creates the two windows and runs the event loop until the main window
// closes.
#include "core/float_env.h"
#include "toolkit/application.h"
#include "toolkit/forms.h"
#include "ui/Main.h"
#include "ui/about.h"

int main(int argc, char** argv) {
  SetFloatEnvironment();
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
