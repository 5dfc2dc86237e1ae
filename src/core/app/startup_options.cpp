#include "core/app/startup_options.h"

#include <glib.h>

namespace scrivlet {
namespace {

std::string file_argument(std::string_view a) {
  std::string text(a);
  if (text.starts_with("file:")) {
    if (gchar* path = g_filename_from_uri(text.c_str(), nullptr, nullptr)) {
      text = path;
      g_free(path);
    }
  }
  gchar* absolute = g_canonicalize_filename(text.c_str(), nullptr);
  std::string result = absolute;
  g_free(absolute);
  return result;
}

}  // namespace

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
    if (!a.empty() && a.front() != '-') options.files.push_back(file_argument(a));
  }
  return options;
}

}  // namespace scrivlet
