// The texts the command line prints about itself (usage line, help, version) and its exit codes;
// when to print them is left to command_line.
#pragma once

#include <string>

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;  // the file could not be written
inline constexpr int ExitUsage = 2;
// A run stopped by a signal ends as a shell reports a process the signal ended: 130 for SIGINT.
constexpr int ExitForSignal(int Signal) {
  return 128 + Signal;
}

inline constexpr const char* ProgramName = "ostrilo";

// "usage: ostrilo --render X Y SIDE --output FILE [--limit N] [--size PIXELS] ..."
std::string UsageLine();

// The usage line, what the command line does, and each option.
std::string HelpText();

// "ostrilo " and the project's version.
std::string VersionText();
