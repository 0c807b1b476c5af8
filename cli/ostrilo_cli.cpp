// The entry routine of ostrilo-cli, the command line as a program of its own: the same options as
// "ostrilo --render ...", without the window and without linking any part of Qt, so that it starts
// at once and runs where no window system is installed.
#include "cli/command_line.h"
#include "core/float_env.h"

int main(int argc, char** argv) {
  SetFloatEnvironment();
  return RunCommandLine(argc, argv, CommandLineProgramName);
}
