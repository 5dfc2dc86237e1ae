#include "core/startup_options.h"

namespace scrivlet {

StartupOptions parse_startup_options(std::span<const char* const> args) {
  StartupOptions options;
  for (const char* a : args) options.arguments.emplace_back(a != nullptr ? a : "");
  // The first argument is the program itself; every other unknown argument is ignored.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i] != nullptr ? args[i] : "";
    if (a == "--selftest") options.selftest = true;
    if (a == "--automation") options.automation = true;
    constexpr std::string_view kPrintToPdf = "--print-to-pdf=";
    if (a.starts_with(kPrintToPdf))
      options.print_to_pdf = std::string(a.substr(kPrintToPdf.size()));
  }
  return options;
}

}  // namespace scrivlet
