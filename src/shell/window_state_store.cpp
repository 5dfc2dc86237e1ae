/*
 * Holds one WindowState in memory and moves it between the window and the disk. restore() fills it
 * from the file and must run before the window is first shown, since GTK uses the default size
 * only then. After that, configure events update the geometry and state events the two flags.
 * save() reads the decoration and visibility from the window, which must therefore still exist.
 */
#include "shell/window_state_store.h"

#include "core/app/app_config.h"
#include "core/files/atomic_file.h"
#include "core/files/bounded_read.h"

namespace scrivlet::shell {

std::string window_state_path() {
  return std::string(g_get_user_config_dir()) + "/" + std::string(app_config::kAppIdentifier) +
         "/" + std::string(app_config::kWindowStateFileName);
}

// The configured size stands in until a restore or an event replaces it. Both signals receive this
// object's address, which is why the class can't be copied.
WindowStateStore::WindowStateStore(GtkWindow* window) : window_(window) {
  state_.width = app_config::kInnerWidth;
  state_.height = app_config::kInnerHeight;
  configure_signal_.reset(window,
                          g_signal_connect(window, "configure-event",
                                           G_CALLBACK(&WindowStateStore::on_configure), this));
  state_signal_.reset(window,
                      g_signal_connect(window, "window-state-event",
                                       G_CALLBACK(&WindowStateStore::on_window_state), this));
}

void WindowStateStore::restore() {
  // A small file of our own; anything else under its name (a FIFO, a huge file) is ignored.
  std::optional<WindowState> saved;
  // A missing, oversized or unparsable file leaves `saved` empty and leads to the centred default
  // window.
  if (auto text = read_regular_file(window_state_path(), 64 * 1024))
    saved = parse_window_state(*text);
  if (!saved) {
    gtk_window_set_default_size(window_, app_config::kInnerWidth, app_config::kInnerHeight);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    return;
  }
  state_ = *saved;
  gtk_window_set_default_size(window_, saved->width, saved->height);
  gtk_window_move(window_, saved->x, saved->y);
  gtk_window_set_decorated(window_, saved->decorated);
  // The normal size is set before this, so leaving the maximised state returns to it.
  if (saved->maximized) gtk_window_maximize(window_);
  if (saved->fullscreen) gtk_window_fullscreen(window_);
  // A window saved as hidden would never come back for the user to close: it is always shown.
  state_.visible = true;
}

void WindowStateStore::capture_geometry() {
  // With 900x640 stored and the maximised flag set, a configure event for 1920x1080 changes
  // nothing, and 900x640 is what gets saved.
  if (state_.maximized || state_.fullscreen) return;  // keep the size to restore to
  gtk_window_get_position(window_, &state_.x, &state_.y);
  gtk_window_get_size(window_, &state_.width, &state_.height);
}

gboolean WindowStateStore::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WindowStateStore*>(self)->capture_geometry();
  // FALSE lets GTK and other handlers go on processing the event.
  return FALSE;
}

gboolean WindowStateStore::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* store = static_cast<WindowStateStore*>(self);
  store->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  store->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void WindowStateStore::save() const {
  WindowState s = state_;
  s.decorated = gtk_window_get_decorated(window_);
  s.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  const std::string path = window_state_path();
  const std::string dir = path.substr(0, path.rfind('/'));
  // An existing folder counts as success; a new one is open to its owner only.
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return;
  (void)replace_file_contents(path, serialize_window_state(s));
}

}  // namespace scrivlet::shell
