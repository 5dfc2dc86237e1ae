// Window operations on the main window: changes (minimise, maximise, close, decorations, title,
// window drag, ...) and reads (states, sizes, positions, scale factor). Sizes and positions are
// physical pixels. Changes answer null once asked of the window system.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>

#include "shell/services/close_request.h"
#include "shell/services/pointer_press.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

using WindowRead = std::function<Json(MainWindow&)>;
using WindowChange = std::function<void(MainWindow&)>;

// GTK works in logical pixels and this factor is a whole number, so the answers in physical pixels
// are plain integer products: 800 logical pixels at factor 2 are 1600.
int scale(MainWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window())); }

// The GDK window exists only once the widget is realized. Before that the state is empty, so the
// minimised and fullscreen reads both answer false instead of failing.
GdkWindowState gdk_state(MainWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window()));
  return gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState{};
}

Json size_json(int width, int height, int factor) {
  Json v = Json::object();
  v["width"] = width * factor;
  v["height"] = height * factor;
  return v;
}

// The sign is kept: on a screen left of the origin, x = -100 at factor 2 gives -200.
Json position_json(int x, int y, int factor) {
  Json v = Json::object();
  v["x"] = x * factor;
  v["y"] = y * factor;
  return v;
}

// The frame as the window manager draws it, title bar included; the window itself without one.
GdkRectangle frame(MainWindow& w) {
  GdkRectangle r{};
  // An unrealized window leaves the rectangle at zero, so outer size and outer position then read
  // as 0.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window()))) {
    gdk_window_get_frame_extents(gdk, &r);
  }
  return r;
}

// The web view's top-left corner on the screen.
std::pair<int, int> view_origin(MainWindow& w) {
  int x = 0;
  int y = 0;
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window()))) {
    gdk_window_get_origin(gdk, &x, &y);
  }
  int dx = 0;
  int dy = 0;
  // The result needs no check: when the widgets are not realized GTK stores nothing, and the zeros
  // set above remain. With the window's origin at (100, 50) and the web view 37 pixels below its
  // top edge, the sum is (100, 87), which position_json turns into (200, 174) at factor 2.
  gtk_widget_translate_coordinates(GTK_WIDGET(w.web_view()), GTK_WIDGET(w.window()), 0, 0, &dx,
                                   &dy);
  return {x + dx, y + dy};
}

// Reads that need no arguments. Registration walks this table, so a new read needs an entry here
// and a grant in the permission table before the page can use it.
const std::pair<const char*, WindowRead> kReads[] = {
    {"window.title",
     [](MainWindow& w) {
       // GTK answers null for a window whose title was never set, and a std::string must not be
       // built from null.
       const gchar* title = gtk_window_get_title(w.window());
       return Json(std::string(title != nullptr ? title : ""));
     }},
    {"window.scale_factor", [](MainWindow& w) { return Json(scale(w)); }},
    {"window.inner_size",
     [](MainWindow& w) {
       // The inner size is the space given to the web view, so a title bar or other widgets around
       // it do not count.
       GtkAllocation a{};
       gtk_widget_get_allocation(GTK_WIDGET(w.web_view()), &a);
       return size_json(a.width, a.height, scale(w));
     }},
    {"window.outer_size",
     [](MainWindow& w) {
       const GdkRectangle r = frame(w);
       return size_json(r.width, r.height, scale(w));
     }},
    {"window.inner_position",
     [](MainWindow& w) {
       auto [x, y] = view_origin(w);
       return position_json(x, y, scale(w));
     }},
    {"window.outer_position",
     [](MainWindow& w) {
       const GdkRectangle r = frame(w);
       return position_json(r.x, r.y, scale(w));
     }},
    {"window.is_maximized",
     [](MainWindow& w) { return Json(gtk_window_is_maximized(w.window()) != FALSE); }},
    {"window.is_minimized",
     [](MainWindow& w) { return Json((gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0); }},
    {"window.is_fullscreen",
     [](MainWindow& w) { return Json((gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0); }},
    {"window.is_focused",
     [](MainWindow& w) { return Json(gtk_window_is_active(w.window()) != FALSE); }},
    {"window.is_decorated",
     [](MainWindow& w) { return Json(gtk_window_get_decorated(w.window()) != FALSE); }},
    {"window.is_resizable",
     [](MainWindow& w) { return Json(gtk_window_get_resizable(w.window()) != FALSE); }},
    {"window.is_visible",
     [](MainWindow& w) { return Json(gtk_widget_get_visible(GTK_WIDGET(w.window())) != FALSE); }},
};

// Changes that take no arguments. The last four exist for completeness of the shell; the page is
// not granted them.
const std::pair<const char*, WindowChange> kChanges[] = {
    {"window.minimize", [](MainWindow& w) { gtk_window_iconify(w.window()); }},
    {"window.maximize", [](MainWindow& w) { gtk_window_maximize(w.window()); }},
    {"window.unmaximize", [](MainWindow& w) { gtk_window_unmaximize(w.window()); }},
    {"window.toggle_maximize",
     [](MainWindow& w) {
       // The branch follows the state last reported to GTK, not the last request made, because the
       // window manager carries out a maximise later.
       if (gtk_window_is_maximized(w.window())) {
         gtk_window_unmaximize(w.window());
       } else {
         gtk_window_maximize(w.window());
       }
     }},
    {"window.hide", [](MainWindow& w) { gtk_widget_hide(GTK_WIDGET(w.window())); }},
    {"window.show", [](MainWindow& w) { gtk_widget_show(GTK_WIDGET(w.window())); }},
    {"window.set_fullscreen", [](MainWindow& w) { gtk_window_fullscreen(w.window()); }},
    {"window.set_always_on_top",
     [](MainWindow& w) { gtk_window_set_keep_above(w.window(), TRUE); }},
};

// A missing or mistyped argument is answered with the parser's error text and the window stays as
// it was. Each path replies exactly once.
void set_decorations(MainWindow& w, const Json& json, const ShellReply& reply) {
  auto on = ServiceArgs("window.set_decorations", json).boolean("decorations");
  if (!on) return reply({false, Json(on.error())});
  gtk_window_set_decorated(w.window(), *on);
  reply({true, Json(nullptr)});
}

void set_title(MainWindow& w, const Json& json, const ShellReply& reply) {
  auto title = ServiceArgs("window.set_title", json).string("title");
  if (!title) return reply({false, Json(title.error())});
  w.set_fixed_title(*title);
  reply({true, Json(nullptr)});
}

// Hands the move over to the window manager. The reply says that the drag was asked for, not that
// it has ended.
void start_dragging(MainWindow& w, const PointerPress& press, const ShellReply& reply) {
  // Only while the button that pressed is still held: a drag started after the release would
  // follow the pointer until the next click.
  const auto held = press.held();
  if (!held) {
    return reply({false, Json("window.start_dragging: no mouse button is held on the window")});
  }
  // The window manager needs the button, root coordinates and time of the original press to tie
  // the move to it, so they come from the stored press and not from the page's request.
  gtk_window_begin_move_drag(w.window(), static_cast<gint>(held->button), held->root_x,
                             held->root_y, held->time);
  reply({true, Json(nullptr)});
}

}  // namespace

// The stored closures hold references to the window, the close request and the pointer press, so
// all three must outlive every call to these operations.
void register_window_control(ShellOperations& operations, MainWindow& window,
                             CloseRequest& close_request, const PointerPress& press) {
  for (const auto& [name, read] : kReads) {
    // The init-capture copies the function into the closure: C++17 does not let a lambda capture a
    // structured binding by its plain name.
    operations.add(name, [&window, read = read](const Json&, const ShellReply& reply) {
      reply({true, read(window)});
    });
  }
  for (const auto& [name, change] : kChanges) {
    operations.add(name, [&window, change = change](const Json&, const ShellReply& reply) {
      // GTK may carry the change out after this returns, so a read made straight after the null
      // answer can still show the old state.
      change(window);
      reply({true, Json(nullptr)});
    });
  }
  // Operations that need arguments or another object than the window do not fit the signatures of
  // the two tables, so they are registered one by one.
  operations.add("window.set_decorations", [&window](const Json& args, const ShellReply& reply) {
    set_decorations(window, args, reply);
  });
  operations.add("window.set_title", [&window](const Json& args, const ShellReply& reply) {
    set_title(window, args, reply);
  });
  operations.add("window.start_dragging", [&window, &press](const Json&, const ShellReply& reply) {
    start_dragging(window, press, reply);
  });
  operations.add("window.close", [&close_request](const Json&, const ShellReply& reply) {
    close_request.request();
    reply({true, Json(nullptr)});
  });
  operations.add("window.destroy", [&close_request](const Json&, const ShellReply& reply) {
    close_request.destroy_window();
    reply({true, Json(nullptr)});
  });
}

}  // namespace scrivlet::shell
