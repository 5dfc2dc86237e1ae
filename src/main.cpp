// Scrivlet: start-up. Reads the command line and runs the window shell.
#include <cstdio>
#include <span>
#include <string>

#include "core/app/startup_options.h"
#include "core/history/history_commands.h"
#include "shell/application.h"

int main(int argc, char** argv) {
  const auto options = scrivlet::parse_startup_options(
      std::span<const char* const>(argv, static_cast<size_t>(argc)));
  if (options.help || options.version) {
    const std::string text = options.help ? scrivlet::usage_text() : scrivlet::version_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // The note history is trimmed to its budget in the background soon after the start.
  scrivlet::start_history_upkeep();
  return scrivlet::shell::run_application(options);
}
