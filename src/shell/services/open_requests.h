// Files to open as tabs, from the command line or from a later start of the program that
// handed them over: queued until the page listens for "open-files", then delivered as events
// ({paths: [...]}) and the window brought to the front.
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
  // The page starts or stops listening; queued paths go out when it starts.
  void set_listening(bool listening);

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  void deliver();

  MainWindow& window_;
  bool listening_ = false;
  std::vector<std::string> queued_;
  SignalConnection load_signal_;
};

}  // namespace scrivlet::shell
