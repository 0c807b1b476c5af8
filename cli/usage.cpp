#include "cli/usage.h"

#include "cli/arguments.h"

#ifndef OSTRILO_VERSION
#error "OSTRILO_VERSION, the project's version, comes from the build"
#endif

std::string UsageLine() {
  return std::string("usage: ") + ProgramName +
         " --render X Y SIDE --output FILE [--limit N] [--size PIXELS] [--threads N] [--quiet]";
}

std::string HelpText() {
  const std::string pixels = std::to_string(DefaultPixels);
  std::string text = UsageLine() + "\n\n";
  text += "Renders a square of the Mandelbrot set into a picture file, without a window.\n";
  text += std::string("Started without these options, ") + ProgramName + " opens its window.\n\n";
  text +=
      "  --render X Y SIDE  the square: lower-left corner X + Yi and side SIDE, as the\n"
      "                     window's boxes show them, e.g. --render -2.5 -2 4\n"
      "  --output FILE      the picture file: FILE ends in .bmp (24-bit BMP) or .png\n"
      "  --limit N          the iteration limit, decimal or hexadecimal ($3E8, 0x3E8);\n"
      "                     default " +
      std::to_string(DefaultLimit) + "\n";
  text += "  --size PIXELS      the picture's side in pixels, 1 to " + std::to_string(MaxPixels) +
          ";\n                     default " + pixels + ", the window's\n";
  text += "  --threads N        worker threads, 1 to " + std::to_string(MaxThreads) +
          "; default one per\n                     processor thread\n";
  text +=
      "  --quiet            no progress bar (it is drawn only on a terminal)\n"
      "  -h, --help         this help\n"
      "  --version          the version\n\n";
  text += "At " + pixels +
          " pixels the picture is the window's, and a BMP file the one that\n"
          "its Save writes. The file is replaced only by a finished picture.\n\n"
          "Exit status: 0 written, 1 the file could not be written, 2 bad usage.\n"
          "Ctrl+C, SIGTERM or another signal that would end the program stops it, removes\n"
          "the unfinished file and ends the program by that signal (a shell shows 128\n"
          "and the signal's number: 130 for Ctrl+C).\n";
  return text;
}

std::string VersionText() {
  return std::string(ProgramName) + " " + OSTRILO_VERSION;
}
