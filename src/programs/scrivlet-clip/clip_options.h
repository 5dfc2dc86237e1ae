// The command line of scrivlet-clip.
#pragma once

#include <span>
#include <string>

#include "core/result.h"

namespace scrivlet::clip_program {

enum class Mode { Record, Markdown, HtmlFile };

struct Options {
  Mode mode = Mode::Record;
  std::string target;  // the address, or the HTML file for Mode::HtmlFile
};

inline constexpr const char* kUsage =
    "usage: scrivlet-clip URL             print the article record as JSON\n"
    "       scrivlet-clip --markdown URL  print the article's Markdown\n"
    "       scrivlet-clip --html FILE     print the Markdown for a local HTML file\n";

// `args` without the program name.
Result<Options> parse_options(std::span<const std::string> args);

}  // namespace scrivlet::clip_program
