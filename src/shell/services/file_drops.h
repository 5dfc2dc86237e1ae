// File drops onto the window: a drag of files from another program is taken away from the web
// view's own drag handling and delivered to the page as "drag-drop" events (enter, over, drop,
// leave) with the pointer position in physical pixels relative to the web view and the file
// paths. Drags that start inside the page (a note row dragged onto a folder) stay the page's.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "core/channel/json.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"

namespace scrivlet::shell {

// The local paths among the URIs of a text/uri-list; other addresses are left out.
std::vector<std::string> paths_from_uris(const gchar* const* uris);

class FileDrops {
 public:
  explicit FileDrops(MainWindow& window);
  FileDrops(const FileDrops&) = delete;
  FileDrops& operator=(const FileDrops&) = delete;
  ~FileDrops() = default;

 private:
  static gboolean on_motion(GtkWidget* w, GdkDragContext* c, gint x, gint y, guint t,
                            gpointer self);
  static gboolean on_drop(GtkWidget* w, GdkDragContext* c, gint x, gint y, guint t, gpointer self);
  static void on_leave(GtkWidget* w, GdkDragContext* c, guint t, gpointer self);
  static void on_data(GtkWidget* w, GdkDragContext* c, gint x, gint y, GtkSelectionData* data,
                      guint info, guint t, gpointer self);
  static gboolean on_leave_settled(gpointer self);

  bool ours(GdkDragContext* context) const { return context == drag_.get(); }
  void begin(GtkWidget* widget, GdkDragContext* context, guint time);
  void emit(const char* type, bool with_position);
  void end();

  MainWindow& window_;
  GObjectPtr<GdkDragContext> drag_;      // the file drag in progress, if any
  GObjectPtr<GdkDragContext> finished_;  // the last one, whose late signals are still ours
  bool entered_ = false;                 // the page has had "enter"
  bool dropping_ = false;                // dropped; waiting for the paths
  int x_ = 0;                            // last pointer position, logical pixels in the view
  int y_ = 0;
  std::vector<std::string> paths_;
  SourceHandle leave_;  // a leave that a drop may still turn out to follow
  SignalConnection motion_signal_;
  SignalConnection drop_signal_;
  SignalConnection leave_signal_;
  SignalConnection data_signal_;
};

}  // namespace scrivlet::shell
