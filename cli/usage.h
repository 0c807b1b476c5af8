// The texts the command line prints about itself (usage line, help, version) and its exit codes;
// when to print them is left to command_line.
#pragma once

#include <string>
#include <string_view>

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;  // the file could not be written
inline constexpr int ExitUsage = 2;
// A run stopped by a signal ends as a shell reports a process the signal ended: 130 for SIGINT.
constexpr int ExitForSignal(int Signal) {
  return 128 + Signal;
}

// The program with the window; the command line alone is also built as a program of its own,
// which takes the same options and calls itself by its own name.
inline constexpr const char* ProgramName = "ostrilo";
inline constexpr const char* CommandLineProgramName = "ostrilo-cli";

// "usage: ostrilo --render X Y SIDE --output FILE [--limit N] [--size SIZE] ..." and the line
// for --join.
std::string UsageLine(std::string_view Program = ProgramName);

// The usage lines, what the command line does, and each option.
std::string HelpText(std::string_view Program = ProgramName);

// "ostrilo " and the project's version.
std::string VersionText(std::string_view Program = ProgramName);
