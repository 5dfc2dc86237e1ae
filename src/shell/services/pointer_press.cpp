/*
 * Two signal handlers share held_: a press fills it and a release empties it, so that code running
 * between them can read the button, root position and time.
 */
#include "shell/services/pointer_press.h"

#include <cmath>

namespace scrivlet::shell {

PointerPress::PointerPress(GtkWidget* view) {
  press_signal_.reset(view, g_signal_connect(view, "button-press-event",
                                             G_CALLBACK(&PointerPress::on_press), this));
  release_signal_.reset(view, g_signal_connect(view, "button-release-event",
                                               G_CALLBACK(&PointerPress::on_release), this));
}

gboolean PointerPress::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  // A double click also sends GDK_2BUTTON_PRESS after its second plain press; such extra events
  // leave held_ unchanged.
  if (event->type == GDK_BUTTON_PRESS) {
    static_cast<PointerPress*>(self)->held_ =
        ButtonPress{event->button, static_cast<gint>(std::lround(event->x_root)),
                    static_cast<gint>(std::lround(event->y_root)), event->time};
  }
  return FALSE;  // the page still gets the press
}

gboolean PointerPress::on_release(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<PointerPress*>(self)->held_.reset();
  // FALSE lets the release travel on to the view's other handlers.
  return FALSE;
}

}  // namespace scrivlet::shell
