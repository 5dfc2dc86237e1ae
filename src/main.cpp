// Scrivlet: start-up. Reads the command line and runs the window shell.
#include <span>

#include "core/app/startup_options.h"
#include "shell/application.h"

int main(int argc, char** argv) {
  const auto options = scrivlet::parse_startup_options(
      std::span<const char* const>(argv, static_cast<size_t>(argc)));
  return scrivlet::shell::run_application(options);
}
