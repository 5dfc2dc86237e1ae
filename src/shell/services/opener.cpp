// The opener: "opener.open_url" (only http:, https:, mailto: and tel: addresses),
// "opener.open_path" (the desktop's default application for the file) and
// "opener.reveal_item_in_dir" (the file manager's ShowItems over D-Bus, else the folder opened).
// Launches run asynchronously; the answer arrives once the desktop has accepted or refused.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>

#include "core/common/system_error.h"
#include "shell/gobject_ptr.h"
#include "shell/interface_language.h"
#include "shell/services/once_reply.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

constexpr std::array<std::string_view, 4> kOpenableSchemes{"http", "https", "mailto", "tel"};

// Programs opened for the user run in the user's own language, not the interface's.
GObjectPtr<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  // Both calls return a new reference, so the pointer owns the context whichever branch runs. The
  // plain context serves when there is no default display.
  GObjectPtr<GAppLaunchContext> context(
      display == nullptr ? g_app_launch_context_new()
                         : G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
  give_user_language(context.get());
  return context;
}

// Opens `uri` with the desktop's default handler and answers null, or the desktop's reason.
void launch_default(const std::string& uri, std::unique_ptr<OnceReply> answer) {
  auto context = launch_context();
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), context.get(), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the pointer given up by answer.release() below, so the reply is freed on both
        // the success and the failure path.
        std::unique_ptr<OnceReply> reply(static_cast<OnceReply*>(data));
        GError* raw = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &raw)) {
          reply->succeed(Json(nullptr));
          return;
        }
        // The finish call leaves the error to its caller; this owner frees it after the message
        // has been copied into the answer.
        GErrorPtr error(raw);
        reply->fail(error ? error->message : "the desktop could not open it");
      },
      answer.release());
}

// Copies `reply` into a heap object that can outlive the operation's call and travel through C
// callbacks. If that object is destroyed unanswered, its destructor sends the fallback, for
// example "opener.open_url ended without an answer".
std::unique_ptr<OnceReply> later(const ShellReply& reply, std::string_view operation) {
  return std::make_unique<OnceReply>(
      reply, CommandAnswer{false, Json(std::string(operation) + " ended without an answer")});
}

// An existing absolute path, or the failure text.
Result<std::string> existing_path(const ServiceArgs& args) {
  // The checks run in order, and the first that fails decides the text. A relative path is refused
  // before the disk is touched, since it would otherwise depend on the process's working
  // directory. G_FILE_TEST_EXISTS follows symbolic links, so a link whose target is gone counts as
  // missing.
  auto path = args.string("path");
  if (!path) return path;
  if (!g_path_is_absolute(path->c_str())) return args.invalid("path", "not an absolute path");
  if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return fail(system_message(ENOENT));
  return path;
}

std::string file_uri(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  return take_string(g_file_get_uri(file.get()));
}

void open_url(const Json& json, const ShellReply& reply) {
  const ServiceArgs args("opener.open_url", json);
  auto url = args.string("url");
  if (!url) return reply({false, Json(url.error())});
  const char* scheme = g_uri_peek_scheme(url->c_str());  // lower-cased; null when none
  bool allowed = false;
  for (std::string_view s : kOpenableSchemes)
    allowed = allowed || (scheme != nullptr && s == scheme);
  // An address without a scheme, such as "notes.md", ends here too. dump() puts the refused
  // address in quotes and escapes it for the message.
  if (!allowed) {
    return reply({false, Json("opener.open_url refused " + Json(*url).dump() +
                              ": only http:, https:, mailto: and tel: addresses are opened")});
  }
  launch_default(*url, later(reply, "opener.open_url"));
}

// Goes to launch_default() without the scheme list, which has no "file" entry; the URI is built
// here from a path that existing_path() has accepted.
void open_path(const Json& json, const ShellReply& reply) {
  auto path = existing_path(ServiceArgs("opener.open_path", json));
  if (!path) return reply({false, Json(path.error())});
  launch_default(file_uri(*path), later(reply, "opener.open_path"));
}

// What the reveal steps need across two asynchronous calls. One owner exists at a time: each step
// releases the request into the callback's data pointer, and the callback wraps it again first
// thing.
struct RevealRequest {
  std::string item_uri;
  std::string folder_uri;
  std::unique_ptr<OnceReply> answer;
};

// Last step of a reveal. Any failed call, including one that ran into the timeout, opens the
// folder instead, and the answer moves on to that launch.
void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  GErrorPtr error(raw);
  if (reply != nullptr) {
    // The reply's content is not read; its arrival alone means success, but the reference still
    // has to be dropped.
    g_variant_unref(reply);
    request->answer->succeed(Json(nullptr));
    return;
  }
  // No file manager answers on the bus: open the folder that holds the item instead.
  launch_default(request->folder_uri, std::move(request->answer));
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &raw));
  GErrorPtr error(raw);
  if (!bus) {
    // Without a session bus there is no file manager to ask, so the folder is opened directly.
    launch_default(request->folder_uri, std::move(request->answer));
    return;
  }
  const std::string item_uri = request->item_uri;
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", item_uri.c_str());
  // The pending call keeps its own reference to the connection, so `bus` may be released when this
  // function returns. The timeout is in milliseconds: after 5 seconds without a reply,
  // on_show_items() gets an error.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, &on_show_items, request.release());
}

void reveal_item(const Json& json, const ShellReply& reply) {
  auto path = existing_path(ServiceArgs("opener.reveal_item_in_dir", json));
  if (!path) return reply({false, Json(path.error())});
  // For "/home/u/a.md" this gives "/home/u". The folder's URI is prepared now because either later
  // step may need it as the fallback.
  GCharPtr folder(g_path_get_dirname(path->c_str()));
  auto request = std::make_unique<RevealRequest>();
  request->item_uri = file_uri(*path);
  request->folder_uri = file_uri(folder.get());
  request->answer = later(reply, "opener.reveal_item_in_dir");
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_session_bus, request.release());
}

}  // namespace

void register_opener(ShellOperations& operations) {
  operations.add("opener.open_url", &open_url);
  operations.add("opener.open_path", &open_path);
  operations.add("opener.reveal_item_in_dir", &reveal_item);
}

}  // namespace scrivlet::shell
