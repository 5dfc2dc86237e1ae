// Files to open as tabs, from the command line or from a later start of the program that
// handed them over, and new untitled notes asked for by later starts: queued until the page
// listens for "open-files", then delivered as events ({paths: [...], newNotes: N}) and the
// window brought to the front.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/gobject_ptr.h"
#include "shell/main_window.h"

namespace scrivlet::shell {

class OpenRequests {
 public:
  explicit OpenRequests(MainWindow& window);
  OpenRequests(const OpenRequests&) = delete;
  OpenRequests& operator=(const OpenRequests&) = delete;
  ~OpenRequests() = default;

  // Paths to open; empty only brings the window to the front.
  void add(std::vector<std::string> paths);
  // One more new untitled note, opened after the files.
  void add_new_note();
  // The page starts or stops listening; queued paths go out when it starts.
  void set_listening(bool listening);

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void deliver();

  MainWindow& window_;
  bool listening_ = false;
  std::vector<std::string> queued_;
  int new_notes_ = 0;
  SignalConnection load_signal_;
};

}  // namespace scrivlet::shell
