// The command line's run: reads the words, renders the picture (or a part of it) band by band on
// every core, or joins part files, and writes the file while showing progress and heeding Ctrl+C.
// The rules it follows are arguments', picture_writer's, part_join's and progress_line's; no
// window system is touched.
#pragma once

#include <string>

#include "cli/usage.h"

// Whether argv asks for the command line rather than the window (see SelectsCommandLine).
bool SelectsCommandLine(int argc, char** argv);

// Says on the standard error what is wrong with the words, then the usage; the exit code for bad
// usage. Program is the name the program gives itself.
int ReportUsageError(const std::string& Message, const char* Program = ProgramName);

// Runs the command line and returns the process's exit code; Program is the name it gives itself
// in its messages, usage and version.
int RunCommandLine(int argc, char** argv, const char* Program = ProgramName);
