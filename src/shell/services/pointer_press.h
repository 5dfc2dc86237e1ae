// Remembers the last mouse-button press on the web view, for starting a window drag: the page
// asks for the drag from its mousedown handler, after the press has already been delivered.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "shell/gobject_ptr.h"

namespace scrivlet::shell {

struct ButtonPress {
  guint button;
  gint root_x;
  gint root_y;
  guint32 time;
};

class PointerPress {
 public:
  explicit PointerPress(GtkWidget* view);
  PointerPress(const PointerPress&) = delete;
  PointerPress& operator=(const PointerPress&) = delete;
  ~PointerPress() = default;

  // The press whose button is still held, if any.
  std::optional<ButtonPress> held() const { return held_; }

 private:
  static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget* widget, GdkEventButton* event, gpointer self);

  std::optional<ButtonPress> held_;
  SignalConnection press_signal_;
  SignalConnection release_signal_;
};

}  // namespace scrivlet::shell
