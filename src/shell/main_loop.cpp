/*
 * Hands a one-off task to GLib as an idle source; the heap copy lives until the source's destroy
 * notify deletes it.
 */
#include "shell/main_loop.h"

#include <glib.h>

#include <memory>

namespace scrivlet::shell {

void run_when_idle(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        // Removing the source makes GLib run that notify.
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace scrivlet::shell
