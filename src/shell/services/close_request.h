// The close request: the title-bar button, Alt+F4 and the page's window.close() all ask to close
// the main window. While the page listens for close requests it decides: it answers with the
// request's id whether to close. A page that never answers cannot keep the window open: after
// kAnswerWait without an answer (not counting time the user spends in one of the shell's
// dialogs) the window closes.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/common/result.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"

namespace scrivlet::shell {

class CloseRequest {
 public:
  static constexpr std::chrono::milliseconds kAnswerWait{5000};

  explicit CloseRequest(MainWindow& window);
  CloseRequest(const CloseRequest&) = delete;
  CloseRequest& operator=(const CloseRequest&) = delete;
  ~CloseRequest();

  // The page starts or stops listening. A new page (reload) starts without listening.
  void set_listening(bool listening) { listening_ = listening; }
  // The page's answer to request `id`; answers to requests no longer pending are ignored.
  void answer(std::uint64_t id, bool close);
  // Asks to close, as the title-bar button does.
  void request();
  // Asks to close and learns the outcome: true once the window is closing, false when the page
  // kept it open (or reloaded before answering).
  void request(std::function<void(bool closing)> decided);
  // Closes without asking.
  void destroy_window();

 private:
  // The window's close handler: true lets the window close now.
  bool on_close_requested();
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_tick(gpointer self);
  void settle();
  void decide(bool closing);

  MainWindow& window_;
  bool listening_ = false;
  std::uint64_t next_id_ = 1;
  std::optional<std::uint64_t> pending_;
  std::function<void(bool)> decided_;
  std::chrono::steady_clock::time_point deadline_;
  SourceHandle tick_;
  SignalConnection load_signal_;
};

}  // namespace scrivlet::shell
