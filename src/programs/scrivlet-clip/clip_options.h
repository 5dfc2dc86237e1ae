// The command line of scrivlet-clip.
#pragma once

#include <span>
#include <string>

#include "core/common/result.h"

namespace scrivlet::clip_program {

// Record and Markdown both fetch the target and differ only in what is printed; HtmlFile reads it
// from disk.
enum class Mode { Record, Markdown, HtmlFile, Help, Version };

// For Help and Version the target stays empty; main answers those two before run would use it.
struct Options {
  Mode mode = Mode::Record;
  std::string target;  // the address, or the HTML file for Mode::HtmlFile
};

// Doubles as the error text of parse_options. It must end with a newline, because main prints its
// "Try" hint straight after it.
inline constexpr const char* kUsage =
    "Usage: scrivlet-clip [OPTION] URL\n"
    "       scrivlet-clip --html FILE\n"
    "Fetch a web article as the Scrivlet editor clips it and print it.\n"
    "\n"
    "  URL                 print the article record (title, markdown, source) as JSON\n"
    "  -m, --markdown URL  print only the article's Markdown\n"
    "      --html FILE     print the Markdown for a local HTML file (UTF-8)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Proxies come from http_proxy, https_proxy, all_proxy and no_proxy.\n"
    "Exit status: 0 on success, 1 when fetching or converting fails (the reason is\n"
    "printed on standard error), 2 when the command line is wrong.\n";

// `args` without the program name.
Result<Options> parse_options(std::span<const std::string> args);

}  // namespace scrivlet::clip_program
