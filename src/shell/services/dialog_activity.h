// Whether one of the shell's dialogs is on screen. While the user is answering a dialog the page
// is not unresponsive, so the close request keeps waiting for the page's answer.
#pragma once

namespace scrivlet::shell {

bool shell_dialog_showing();

// Counts one dialog as showing for as long as it lives.
class DialogActivity {
 public:
  DialogActivity();
  DialogActivity(const DialogActivity&) = delete;
  DialogActivity& operator=(const DialogActivity&) = delete;
  ~DialogActivity();
};

}  // namespace scrivlet::shell
