// Options read once from the command line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

struct StartupOptions {
  bool selftest = false;    // an argument exactly "--selftest"
  bool help = false;        // "--help" or "-h": print usage_text() and end without a window
  bool version = false;     // "--version" or "-V": print version_text() and end without a window
  bool automation = false;  // started by a WebDriver service, which passes "--automation"
  // "--new-note": a fresh untitled tab. A first start shows one anyway; a later start hands the
  // request to the running window, which opens one and comes to the front.
  bool new_note = false;
  // "--print-to-pdf=PATH": under automation, print requests write this PDF file instead of
  // showing the print dialog. Empty when not given.
  std::string print_to_pdf;
  // Files to open as tabs: every argument that is not an option ("-" first), made absolute
  // against the folder the program was started in. "file:" addresses become their paths.
  std::vector<std::string> files;
  // The whole command line as given, program name first; a restart runs the program again
  // with exactly these arguments.
  std::vector<std::string> arguments;
};

StartupOptions parse_startup_options(std::span<const char* const> args);

// What "scrivlet --help" prints: the command line and the environment variables that matter.
std::string usage_text();
// What "scrivlet --version" prints: the name and the version as the About row shows it.
std::string version_text();

}  // namespace scrivlet
