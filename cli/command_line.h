// The command line's run: reads the words, renders the picture with the exact engine on every
// core, and writes the file while showing progress and heeding Ctrl+C. The rules it follows are
// arguments', picture_writer's and progress_line's; no window system is touched.
#pragma once

// Whether argv asks for the command line rather than the window (see SelectsCommandLine).
bool SelectsCommandLine(int argc, char** argv);

// Runs the command line and returns the process's exit code.
int RunCommandLine(int argc, char** argv);
