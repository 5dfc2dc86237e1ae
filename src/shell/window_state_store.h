// Keeps the main window's state in ".window-state.json" in the per-user config folder: restores
// it before the window is shown, follows it while the window lives, saves it when it closes.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "core/app/window_state.h"
#include "shell/gobject_ptr.h"

namespace scrivlet::shell {

std::string window_state_path();

class WindowStateStore {
 public:
  explicit WindowStateStore(GtkWindow* window);
  WindowStateStore(const WindowStateStore&) = delete;
  WindowStateStore& operator=(const WindowStateStore&) = delete;
  ~WindowStateStore() = default;

  // Applies the saved state, or the configured first-start geometry when none is readable.
  void restore();
  // Writes the last known state; failures are ignored (the next start uses the defaults).
  void save() const;

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  void capture_geometry();

  GtkWindow* window_;
  WindowState state_;
  SignalConnection configure_signal_;
  SignalConnection state_signal_;
};

}  // namespace scrivlet::shell
