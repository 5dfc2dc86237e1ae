/*
 * Turns the command line into a StartupOptions value and supplies the texts for help and version.
 * Parsing only records what was asked: flags can be combined, and acting on them is left to the
 * caller. Arguments that name files pass through one helper, so the list of files holds absolute
 * paths in the order given.
 */
#include "core/app/startup_options.h"

#include <glib.h>

#include "core/app/app_config.h"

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
  // A null base means the current directory: from /home/u/x, ../a.md becomes /home/u/a.md. The
  // file need not exist, and symbolic links are not resolved.
  gchar* absolute = g_canonicalize_filename(text.c_str(), nullptr);
  std::string result = absolute;
  g_free(absolute);
  return result;
}

}  // namespace

StartupOptions parse_startup_options(std::span<const char* const> args) {
  StartupOptions options;
  // Keeps the program name too, and a null entry becomes an empty string, so positions match those
  // in args.
  for (const char* a : args) options.arguments.emplace_back(a != nullptr ? a : "");
  // The first argument is the program itself; every other unknown argument is ignored.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i] != nullptr ? args[i] : "";
    if (a == "--selftest") options.selftest = true;
    if (a == "--automation") options.automation = true;
    if (a == "--new-note") options.new_note = true;
    if (a == "--help" || a == "-h") options.help = true;
    if (a == "--version" || a == "-V") options.version = true;
    constexpr std::string_view kPrintToPdf = "--print-to-pdf=";
    // The value is kept as typed, without being made absolute; if the option is repeated, the last
    // one wins.
    if (a.starts_with(kPrintToPdf))
      options.print_to_pdf = std::string(a.substr(kPrintToPdf.size()));
    // Whatever starts with a dash is never a file, so a note called -x.md has to be given as
    // ./-x.md.
    if (!a.empty() && a.front() != '-') options.files.push_back(file_argument(a));
  }
  return options;
}

std::string usage_text() {
  return "Usage: scrivlet [FILE...]\n"
         "       scrivlet --new-note\n"
         "       scrivlet --selftest\n"
         "\n"
         "Scrivlet (松窗手账), a local-first Markdown notes editor.\n"
         "\n"
         "  FILE...       notes to open as tabs (paths or file: addresses); when the editor is\n"
         "                already running, they open in its window\n"
         "  --new-note    open a new untitled note; when the editor is already running, in\n"
         "                its window, which comes to the front\n"
         "  --selftest    write a report of the page's state to $TMPDIR/dbe-selftest.json\n"
         "  -h, --help    print this help and exit\n"
         "  -V, --version print the version and exit\n"
         "\n"
         "Environment:\n"
         "  SCRIVLET_UPDATE_SERVER      origin of the update server (replaces the built-in one)\n"
         "  SCRIVLET_UPDATE_PUBLIC_KEY  key that update packages must be signed with\n"
         "  XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME\n"
         "                              where settings, notes' recovery data and caches live\n"
         "  TMPDIR                      where the self-test report is written\n"
         "\n"
         "At start the editor asks the update server whether a newer version exists; the\n"
         "setting \"启动时检查更新\" turns this off.\n";
}

std::string version_text() {
  return std::string(app_config::kProductName) + " (松窗手账) " +
         std::string(app_config::kDisplayVersion) + "\n";
}

}  // namespace scrivlet
