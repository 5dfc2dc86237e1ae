// Options read once from the command line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

struct StartupOptions {
  bool selftest = false;    // an argument exactly "--selftest"
  bool automation = false;  // started by a WebDriver service, which passes "--automation"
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

}  // namespace scrivlet
