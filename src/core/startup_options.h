// Options read once from the command line.
#pragma once

#include <span>
#include <string_view>

namespace scrivlet {

struct StartupOptions {
  bool selftest = false;    // an argument exactly "--selftest"
  bool automation = false;  // started by a WebDriver service, which passes "--automation"
};

StartupOptions parse_startup_options(std::span<const char* const> args);

}  // namespace scrivlet
