/*
 * Builds the long-lived service objects and then registers every operation, handing the objects to
 * those that need them.
 */
#include "shell/shell_services.h"

#include "shell/services/registrations.h"

namespace scrivlet::shell {

// Members are built in the header's order before the body runs, so registration only sees finished
// objects. This object must outlive the operations that refer to them.
ShellServices::ShellServices(ShellOperations& operations, MainWindow& window,
                             std::vector<std::string> arguments)
    : close_request_(window),
      file_drops_(window),
      open_requests_(window),
      file_watch_(window),
      pointer_press_(GTK_WIDGET(window.web_view())) {
  register_app_info(operations);
  register_opener(operations);
  register_recent_files(operations);
  register_font_families(operations);
  register_file_dialogs(operations, window);
  register_message_dialog(operations, window);
  register_prompt_dialog(operations, window);
  register_clipboard(operations);
  // Process, window control and close handling share one CloseRequest, and so its state.
  register_process(operations, close_request_, std::move(arguments));
  register_updater(operations, window);
  register_window_control(operations, window, close_request_, pointer_press_);
  register_close_request(operations, close_request_, open_requests_);
  register_file_watch(operations, file_watch_);
}

}  // namespace scrivlet::shell
