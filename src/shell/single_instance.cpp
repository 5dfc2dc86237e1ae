/*
 * Decides at startup whether this process keeps its own window or passes its request to a running
 * one over the session bus. claim() registers the application and either sends files, an
 * activation or the new-note action and answers null, or connects the handlers that receive the
 * same three requests from later starts. Those handlers pass them on to the callbacks set
 * afterwards; while a callback is unset, its requests are dropped.
 */
#include "shell/single_instance.h"

#include <cstdio>

#include "core/app/app_config.h"

namespace scrivlet::shell {
namespace {

// Sender and receiver both use this name, so the action sent is the one registered.
constexpr const char* kNewNoteAction = "new-note";

}  // namespace

std::string SingleInstance::application_id() {
  // The newline keeps different folder pairs apart: without it "/a" with "/b/c" and "/a/b" with
  // "/c" would give the same text.
  const std::string folders =
      std::string(g_get_user_config_dir()) + "\n" + std::string(g_get_user_data_dir());
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folders.c_str(), -1);
  // The first 16 hex digits are enough to tell setups apart. The "u" is needed because a part of
  // an application id must not start with a digit, which a digest may.
  std::string id = std::string(app_config::kAppIdentifier) + ".u" + std::string(digest, 16);
  g_free(digest);
  return id;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const StartupOptions& options) {
  const std::string id = application_id();
  GObjectPtr<GApplication> app(g_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN));
  GError* raw = nullptr;
  if (!g_application_register(app.get(), nullptr, &raw)) {
    GErrorPtr error(raw);
    std::fprintf(stderr, "running without a single window: %s\n",
                 error ? error->message : "cannot register");
  }
  const bool own_window = options.selftest || options.automation;
  if (g_application_get_is_remote(app.get()) && !own_window) {
    std::vector<GFile*> files;
    for (const std::string& path : options.files)
      files.push_back(g_file_new_for_path(path.c_str()));
    // Files are sent through "open", and a start with neither files nor a new note only activates.
    // A new note alone skips both, since its action below is the whole request.
    if (!files.empty()) {
      g_application_open(app.get(), files.data(), static_cast<gint>(files.size()), "");
    } else if (!options.new_note) {
      g_application_activate(app.get());
    }
    // The open call does not take over the references made above.
    for (GFile* f : files) g_object_unref(f);
    // The running window opens the new note after the files, and comes to the front for it.
    if (options.new_note) {
      g_action_group_activate_action(G_ACTION_GROUP(app.get()), kNewNoteAction, nullptr);
    }
    // GDBus sends from a worker thread, so without this flush the process could end before its
    // messages have left.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app.get())) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return nullptr;
  }
  auto instance = std::unique_ptr<SingleInstance>(new SingleInstance(std::move(app)));
  GApplication* a = instance->app_.get();
  // The raw pointer stays valid when the unique_ptr is moved, as the object itself stays in place.
  // The connections are declared after the application and the action, so they are destroyed
  // before them.
  instance->open_signal_.reset(
      a, g_signal_connect(a, "open", G_CALLBACK(&SingleInstance::on_open), instance.get()));
  instance->activate_signal_.reset(
      a, g_signal_connect(a, "activate", G_CALLBACK(&SingleInstance::on_activate), instance.get()));
  instance->new_note_action_.reset(g_simple_action_new(kNewNoteAction, nullptr));
  GSimpleAction* action = instance->new_note_action_.get();
  instance->new_note_signal_.reset(
      action, g_signal_connect(action, "activate", G_CALLBACK(&SingleInstance::on_new_note),
                               instance.get()));
  g_action_map_add_action(G_ACTION_MAP(a), G_ACTION(action));
  return instance;
}

void SingleInstance::set_open_handler(std::function<void(std::vector<std::string>)> handler) {
  handler_ = std::move(handler);
}

void SingleInstance::set_new_note_handler(std::function<void()> handler) {
  new_note_handler_ = std::move(handler);
}

void SingleInstance::on_open(GApplication*, GFile** files, gint count, gchar*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  std::vector<std::string> paths;
  for (gint i = 0; i < count; ++i) {
    // A file without a local path gives null and is left out. If none has one, the handler gets an
    // empty list, which means just come to the front.
    if (gchar* path = g_file_get_path(files[i])) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  if (instance->handler_) instance->handler_(std::move(paths));
}

void SingleInstance::on_activate(GApplication*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->handler_) instance->handler_({});
}

void SingleInstance::on_new_note(GSimpleAction*, GVariant*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->new_note_handler_) instance->new_note_handler_();
}

}  // namespace scrivlet::shell
