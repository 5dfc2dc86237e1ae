#include "shell/services/file_drops.h"

#include "core/files/text_encoding.h"
#include "shell/services/page_events.h"

namespace scrivlet::shell {
namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program that carries a list of addresses.
bool is_outside_uri_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;  // started in this program
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> paths_from_uris(const gchar* const* uris) {
  std::vector<std::string> paths;
  for (const gchar* const* u = uris; u != nullptr && *u != nullptr; ++u) {
    GCharPtr path(g_filename_from_uri(*u, nullptr, nullptr));
    if (path) paths.push_back(utf8_lossy(path.get()));
  }
  return paths;
}

FileDrops::FileDrops(MainWindow& window) : window_(window) {
  GtkWidget* view = GTK_WIDGET(window.web_view());
  // Connected before the web view's own handlers, which run last; answering true (or stopping
  // the emission) keeps the web view from seeing the drag at all.
  motion_signal_.reset(
      view, g_signal_connect(view, "drag-motion", G_CALLBACK(&FileDrops::on_motion), this));
  drop_signal_.reset(view,
                     g_signal_connect(view, "drag-drop", G_CALLBACK(&FileDrops::on_drop), this));
  leave_signal_.reset(view,
                      g_signal_connect(view, "drag-leave", G_CALLBACK(&FileDrops::on_leave), this));
  data_signal_.reset(
      view, g_signal_connect(view, "drag-data-received", G_CALLBACK(&FileDrops::on_data), this));
}

void FileDrops::begin(GtkWidget* widget, GdkDragContext* context, guint time) {
  end();
  drag_ = retain(context);
  gtk_drag_get_data(widget, context, uri_list(), time);
}

void FileDrops::emit(const char* type, bool with_position) {
  Json payload = Json::object();
  payload["type"] = type;
  if (with_position) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_.web_view()));
    payload["position"] = {{"x", x_ * scale}, {"y", y_ * scale}};
  } else {
    payload["position"] = nullptr;
  }
  payload["paths"] = paths_;
  emit_page_event(window_.web_view(), "drag-drop", payload);
}

void FileDrops::end() {
  leave_.cancel();
  if (drag_) finished_ = std::move(drag_);
  entered_ = false;
  dropping_ = false;
  paths_.clear();
}

gboolean FileDrops::on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                              guint time, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (!drops->ours(context)) {
    if (!is_outside_uri_drag(context)) return FALSE;  // the web view's own drag
    drops->begin(widget, context, time);
  }
  drops->leave_.cancel();  // back over the view after a leave
  drops->x_ = x;
  drops->y_ = y;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // "enter" goes out once the paths are known; moves before that are not reported.
  if (drops->entered_) drops->emit("over", true);
  return TRUE;
}

gboolean FileDrops::on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                            gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (!drops->ours(context)) return FALSE;
  drops->leave_.cancel();  // GTK sends a leave just before the drop: it was not one
  drops->x_ = x;
  drops->y_ = y;
  drops->dropping_ = true;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void FileDrops::on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (!drops->ours(context) && context != drops->finished_.get()) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (!drops->ours(context)) return;
  drops->leave_.reset(g_idle_add(&FileDrops::on_leave_settled, self));
}

gboolean FileDrops::on_leave_settled(gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  drops->leave_.forget();
  if (drops->dropping_) return G_SOURCE_REMOVE;
  if (drops->entered_) drops->emit("leave", false);
  drops->end();
  return G_SOURCE_REMOVE;
}

void FileDrops::on_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                        GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  // Data for a drag that has already ended (asked for at entry and again at the drop) is not
  // the web view's either.
  if (!drops->ours(context) && context != drops->finished_.get()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  if (!drops->ours(context)) return;
  GStrv uris = gtk_selection_data_get_uris(data);
  drops->paths_ = paths_from_uris(uris);
  g_strfreev(uris);
  if (drops->dropping_) {
    if (!drops->entered_) drops->emit("enter", true);
    drops->emit("drop", true);
    gtk_drag_finish(context, TRUE, FALSE, time);
    drops->end();
    return;
  }
  if (!drops->entered_) {
    drops->entered_ = true;
    drops->emit("enter", true);
  }
}

}  // namespace scrivlet::shell
