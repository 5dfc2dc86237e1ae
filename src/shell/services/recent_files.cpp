// "recent.add": a note the user opened or saved goes to the desktop's recent-files list
// (GtkRecentManager), which the desktop's "recent" views and every file chooser show. GTK fills
// in the file's type and writes the list in the background; a desktop whose recent-files list is
// turned off (the gtk-recent-files-enabled setting) keeps it off.
#include <gtk/gtk.h>

#include <string>

#include "shell/gobject_ptr.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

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
  gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
  reply({true, Json(nullptr)});
}

}  // namespace

void register_recent_files(ShellOperations& operations) {
  operations.add("recent.add", &add_recent);
}

}  // namespace scrivlet::shell
