/*
 * Builds the command line's usage line, help text and version line from the program name it is
 * given, filling in limits and defaults from the argument constants so that the text follows them.
 * The --view forms and the note about the window appear only when Program equals ProgramName. The
 * help begins with the usage line, then lists the options in blocks.
 */
#include "cli/usage.h"

#include "cli/arguments.h"
#include "cli/view_text.h"
#include "core/deep/deep_view.h"

#ifndef OSTRILO_VERSION
#error "OSTRILO_VERSION, the project's version, comes from the build"
#endif

// Continuation lines start with seven blanks and as many more as the name has characters, so their
// options line up under the first line's options.
std::string UsageLine(std::string_view Program) {
  // A std::string, which + can join to the literals below.
  const std::string program(Program);
  return "usage: " + program +
         " --render X Y SIDE --output FILE [--limit N] [--size SIZE] [--part K/N]\n"
         "       " +
         std::string(program.size(), ' ') +
         " [--precision BITS] [--threads N] [--quiet]\n"
         "       " +
         program +
         " --film X Y SIDE --frames F --output NAME-%05d.png [--limit N|FIRST:LAST]\n"
         "       " +
         std::string(program.size(), ' ') +
         " [--range A-B] [--list] [--size SIZE] [--precision BITS] [--threads N]\n"
         "       " +
         std::string(program.size(), ' ') +
         " [--quiet]\n"
         "       " +
         program +
         " --find X Y SIDE [--limit N] [--depth K]\n"
         "       " +
         program + " --join PART... --output FILE [--quiet]" +
         (Program == ProgramName
              ? "\n       " + program + " [--view X Y SIDE [--limit N] | --view FILE.png]"
              : std::string());
}

std::string HelpText(std::string_view Program) {
  const std::string program(Program);
  // The default size appears twice, in --size and in the closing note.
  const std::string pixels = std::to_string(DefaultPixels);
  const std::string most = std::to_string(MaxPixels);
  // Two line breaks after the usage line leave a blank line before the description.
  std::string text = UsageLine(Program) + "\n\n";
  text += "Renders a square of the Mandelbrot set into a picture file, without a window.\n";
  if (Program == ProgramName)
    text += "Started without these options, " + program + " opens its window.\n";
  // The --limit range and default come from MaxLimit and DefaultLimit, so the help changes with
  // them.
  text +=
      "\n"
      "  --render X Y SIDE  the view: lower-left corner X + Yi, and SIDE the width it\n"
      "                     spans (decimal numbers), e.g. --render -2.5 -2 4; the\n"
      "                     window's Ctrl+C copies a view's exact numbers\n"
      "  --output FILE      the picture file: FILE ends in .bmp (24-bit BMP) or .png\n"
      "  --limit N          the iteration limit, 1 to " +
      std::to_string(MaxLimit) +
      ", decimal or hexadecimal\n"
      "                     ($3E8, 0x3E8); default " +
      std::to_string(DefaultLimit) + "\n";
  text +=
      "  --size SIZE        the picture in pixels: N for N x N, or WxH for W columns\n"
      "                     and H rows, each 1 to " +
      most + "; default " + pixels + ", the window's\n";
  // Each block ends its last line with a line break, and the next starts with two blanks, so
  // option names sit in one column and their text in another.
  text +=
      "  --film X Y SIDE    a zoom film: frames that zoom at a constant rate from a view\n"
      "                     of side 4 to the view X Y SIDE, each centred on its centre\n"
      "  --frames F         the film's number of frames, 1 to " +
      std::to_string(MaxFrames) +
      "\n"
      "                     (--output holds %d or %0Nd, e.g. zoom-%05d.png, for the\n"
      "                     frame's number; --limit FIRST:LAST grows the limit\n"
      "                     geometrically from the first frame to the last)\n"
      "  --range A-B        only frames A to B of the film (counted from 0)\n"
      "  --list             print each frame's view as --render X Y SIDE --limit N\n"
      "                     instead of rendering the film\n";
  // Only the --depth bound is taken from a constant; the rest of the --find text is fixed.
  text +=
      "  --find X Y SIDE    the mini-brot of lowest period P whose nucleus lies in the\n"
      "                     view: P is the first n at which the four corners' z_n\n"
      "                     surround 0 (--limit N: the highest period tried), and\n"
      "                     Newton's method fixes the nucleus. Prints \"level K\",\n"
      "                     \"period P\", \"nucleus X Y\", \"size S\" and \"view\n"
      "                     --render ...\", a view 4 sizes wide centred on it at a\n"
      "                     limit of 100 P. S is an estimate: the mini-brot is about\n"
      "                     the whole set shrunk S times, its tip about 2 S from the\n"
      "                     nucleus. Exit status 1 when none is found\n"
      "  --depth K          with --find: K nested mini-brots (1 to " +
      std::to_string(MaxFindDepth) +
      "), each searched\n"
      "                     around the last, of higher period and smaller size\n";
  // Both bounds of --precision come from MinPrecision and MaxPrecision.
  text += "  --precision BITS   a deep picture, drawn at BITS bits (" +
          std::to_string(MinPrecision) + " to " + std::to_string(MaxPrecision) +
          "): X, Y and\n"
          "                     SIDE are taken exactly as written, of any length. A view\n"
          "                     whose neighbouring pixels would share a double (a side\n"
          "                     below about 1e-13) is deep without it, at the bits needed\n";
  text +=
      "  --part K/N         only part K of N (K from 0), a band of whole rows, into a\n"
      "                     part file (.png) that --join puts together\n"
      "  --join PART...     the part files of one render joined into the whole picture,\n"
      "                     the same file that one render of the whole writes\n";
  // The threads bound comes from MaxThreads; the stated default is one per processor thread.
  text += "  --threads N        worker threads, 1 to " + std::to_string(MaxThreads) +
          "; default one per\n                     processor thread\n";
  // Matches the --view forms that UsageLine adds for the same program name.
  if (Program == ProgramName) {
    text +=
        "  --view X Y SIDE    opens the window at that view, rendered at once as a Zoom\n"
        "                     to it (--limit N sets the iteration box)\n"
        "  --view FILE.png    opens the window at the view a PNG file of ours names\n";
  }
  text +=
      "  --quiet            no progress bar (it is drawn only on a terminal)\n"
      "  -h, --help         this help\n"
      "  --version          the version\n\n";
  // Ends with the file formats, the PNG text keyword taken from ViewKeyword, the exit statuses and
  // what a stopping signal does.
  text += "At " + pixels +
          " pixels the picture is the window's, and a BMP file the one that\n"
          "its Save writes. A BMP file is at most 4 GiB. A PNG file names its view in a\n"
          "text chunk \"" +
          std::string(ViewKeyword) +
          "\". The file is replaced only by a finished picture.\n\n"
          "Exit status: 0 written, 1 the file could not be written (or no mini-brot found),\n"
          "2 bad usage or parts that cannot be joined.\n"
          "Ctrl+C, SIGTERM or another signal that would end the program stops it, removes\n"
          "the unfinished file and ends the program by that signal (a shell shows 128\n"
          "and the signal's number: 130 for Ctrl+C).\n";
  return text;
}

// The name as given, a blank, and the version that the build defines.
std::string VersionText(std::string_view Program) {
  return std::string(Program) + " " + OSTRILO_VERSION;
}
