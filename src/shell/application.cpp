#include "shell/application.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "core/app/app_config.h"
#include "core/protocol/page_protocol.h"
#include "shell/automation.h"
#include "shell/command_channel.h"
#include "shell/context_menu.h"
#include "shell/gobject_ptr.h"
#include "shell/interface_language.h"
#include "shell/main_window.h"
#include "shell/navigation_policy.h"
#include "shell/page_scheme.h"
#include "shell/printing.h"
#include "shell/relaunch.h"
#include "shell/selftest_hook.h"
#include "shell/services/registrations.h"
#include "shell/shell_services.h"
#include "shell/single_instance.h"
#include "shell/window_icon.h"

namespace scrivlet::shell {
namespace {

int fatal(const std::string& reason) {
  std::fprintf(stderr, "error while running the application: %s\n", reason.c_str());
  return 1;
}

// A folder of the program's own, readable by the user only: the web view writes its files (the
// settings and the clipboard history among them) readable by all, so the folders keep others out.
void make_private_folder(const std::string& path) {
  g_mkdir_with_parents(path.c_str(), 0700);
  g_chmod(path.c_str(), 0700);
}

// The web view keeps its data (the page's local storage) in a stable per-user folder.
GObjectPtr<WebKitWebsiteDataManager> make_data_manager() {
  const std::string id(app_config::kAppIdentifier);
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + id + "/webview";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + id + "/webview";
  for (const std::string& folder :
       {std::string(g_get_user_data_dir()) + "/" + id,
        std::string(g_get_user_cache_dir()) + "/" + id, data_dir, cache_dir}) {
    make_private_folder(folder);
  }
  return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
}

// Gives the page requestIdleCallback, which the engine keeps off by default: the editor parses a
// long note in the background in slices that end when the next frame is due, rather than in
// fixed slices of 100 ms that hold up typing and painting.
void enable_idle_callbacks(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "RequestIdleCallback") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
  webkit_feature_list_unref(features);
}

// The window and everything around it, until the window is gone.
int run_window(const StartupOptions& options, SingleInstance* instance) {
  if (!gtk_init_check(nullptr, nullptr)) return fatal("cannot open a display for the window");
  set_default_window_icon();

  auto data_manager = make_data_manager();
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (!context) return fatal("cannot create the web view's context");
  register_page_scheme(context.get());

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  add_injected_scripts(content.get());

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), options.automation);
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), FALSE);
  enable_idle_callbacks(settings.get());

  auto* view_widget =
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                   content.get(), "settings", settings.get(), "is-controlled-by-automation",
                   options.automation ? TRUE : FALSE, nullptr);
  if (view_widget == nullptr) return fatal("cannot create the web view");
  auto* view = WEBKIT_WEB_VIEW(view_widget);
  if (options.automation) enable_automation(context.get(), view);
  keep_on_page_protocol(view);
  keep_editing_context_menu(view);

  auto window = std::make_unique<MainWindow>(std::string(app_config::kMainWindowLabel), view);
  window->set_destroyed_handler([] { gtk_main_quit(); });

  ShellOperations operations;
  ShellServices services(operations, *window, options.arguments);
  // Printing without the dialog is for the automation lane only.
  register_printing(operations, *window, options.automation ? options.print_to_pdf : std::string());
  CommandChannel channel(content.get(), view, operations);
  if (!options.files.empty()) services.open_requests().add(options.files);
  if (instance != nullptr) {
    instance->set_open_handler([&services](std::vector<std::string> paths) {
      services.open_requests().add(std::move(paths));
    });
    instance->set_new_note_handler([&services] { services.open_requests().add_new_note(); });
  }

  // Asked to end (logout, kill, Ctrl+C): close the window the ordinary way so its state is saved.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer w) -> gboolean {
          static_cast<MainWindow*>(w)->destroy();
          return G_SOURCE_REMOVE;
        },
        window.get());
  }

  window->load(kPageStartUri);
  window->present();
  start_selftest_hook(options.selftest, *window);

  gtk_main();
  flush_recent_files();
  if (instance != nullptr) {
    instance->set_open_handler(nullptr);
    instance->set_new_note_handler(nullptr);
  }
  return 0;
}

}  // namespace

int run_application(const StartupOptions& options) {
  use_interface_language();
  // Started by a restart: the old instance must have let go of the web view's data first.
  wait_for_previous_instance();
  auto instance = SingleInstance::claim(options);
  if (!instance) return 0;  // handed over to the running instance
  const int status = run_window(options, instance.get());
  instance.reset();
  return relaunch_if_requested() ? status : 1;
}

}  // namespace scrivlet::shell
