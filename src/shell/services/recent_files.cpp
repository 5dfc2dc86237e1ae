// "recent.add": a note the user opened or saved goes to the desktop's recent-files list
// (GtkRecentManager), which the desktop's "recent" views and every file chooser show. The entry is
// added at once with its type guessed from the name (GTK's own way asks the file system in the
// background, which a quit right after opening would cut short); GTK writes the list a moment
// later, and flush_recent_files() writes what is still pending when the window has closed. A
// desktop whose recent-files list is turned off (the gtk-recent-files-enabled setting) keeps it
// off.
#include <gtk/gtk.h>

#include <string>

#include "shell/gobject_ptr.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

bool g_recent_pending = false;

void add_recent(const Json& json, const ShellReply& reply) {
  const ServiceArgs args("recent.add", json);
  auto path = args.string("path");
  if (!path) return reply({false, Json(path.error())});
  if (!g_path_is_absolute(path->c_str())) {
    return reply({false, Json(args.invalid("path", "not an absolute path").message)});
  }
  GError* raw = nullptr;
  GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, &raw));
  GErrorPtr error(raw);
  if (!uri) return reply({false, Json(error ? error->message : "not a file path")});
  gboolean uncertain = FALSE;
  GCharPtr content_type(g_content_type_guess(path->c_str(), nullptr, 0, &uncertain));
  GCharPtr mime(g_content_type_get_mime_type(content_type.get()));
  const char* program = g_get_prgname() != nullptr ? g_get_prgname() : "scrivlet";
  const char* app_name = g_get_application_name() != nullptr ? g_get_application_name() : program;
  std::string exec = std::string(program) + " %u";
  GtkRecentData data{};
  data.mime_type = mime ? mime.get() : const_cast<char*>("text/plain");
  data.app_name = const_cast<char*>(app_name);
  data.app_exec = exec.data();
  if (gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri.get(), &data)) {
    g_recent_pending = true;
  }
  reply({true, Json(nullptr)});
}

}  // namespace

void flush_recent_files() {
  if (!g_recent_pending) return;
  g_recent_pending = false;
  // The manager's own "changed" handler writes the list when entries are waiting to be written;
  // its timer would have done the same had the main loop gone on.
  g_signal_emit_by_name(gtk_recent_manager_get_default(), "changed");
}

void register_recent_files(ShellOperations& operations) {
  operations.add("recent.add", &add_recent);
}

}  // namespace scrivlet::shell
