/*
 * Turns the argument list into one mode and its target, or fails with the usage text when no
 * accepted form fits.
 */
#include "clip_options.h"

namespace scrivlet::clip_program {

Result<Options> parse_options(std::span<const std::string> args) {
  // Looked for first and in any position, so "--html -h" shows the help instead of reading a file
  // named "-h".
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") return Options{Mode::Help, {}};
    if (arg == "--version" || arg == "-V") return Options{Mode::Version, {}};
  }
  if (args.size() == 1 && !args[0].starts_with("-")) return Options{Mode::Record, args[0]};
  if (args.size() == 2 && (args[0] == "--markdown" || args[0] == "-m")) {
    return Options{Mode::Markdown, args[1]};
  }
  if (args.size() == 2 && args[0] == "--html") return Options{Mode::HtmlFile, args[1]};
  return fail(kUsage);
}

}  // namespace scrivlet::clip_program
