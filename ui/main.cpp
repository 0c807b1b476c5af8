// The entry routine: creates the two windows and runs the event loop until the main window
// closes.
#include "Main.h"
#include "about.h"
#include "float_env.h"
#include "forms.h"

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
