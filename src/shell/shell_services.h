// The window shell's services that the page may call (opener, dialogs, clipboard, process,
// updater, window control), registered under their operation names, and the state they keep
// while the window lives (close requests, file drops, the last mouse press).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/main_window.h"
#include "shell/services/close_request.h"
#include "shell/services/file_drops.h"
#include "shell/services/open_requests.h"
#include "shell/services/file_watch.h"
#include "shell/services/pointer_press.h"
#include "shell/shell_operations.h"

namespace scrivlet::shell {

class ShellServices {
 public:
  // `arguments`: the command line the program was started with, for restarting it.
  ShellServices(ShellOperations& operations, MainWindow& window,
                std::vector<std::string> arguments);
  ShellServices(const ShellServices&) = delete;
  ShellServices& operator=(const ShellServices&) = delete;
  ~ShellServices() = default;

  // Files to open as tabs, from the command line and from later starts.
  OpenRequests& open_requests() { return open_requests_; }

 private:
  CloseRequest close_request_;
  FileDrops file_drops_;
  OpenRequests open_requests_;
  FileWatch file_watch_;
  PointerPress pointer_press_;
};

}  // namespace scrivlet::shell
