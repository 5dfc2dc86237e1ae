// Each service registers its operations under their names. shell_services.cpp calls these in
// the order the shell builds its services.
#pragma once

#include <string>
#include <vector>

#include "shell/main_window.h"
#include "shell/shell_operations.h"

namespace scrivlet::shell {

class CloseRequest;
class OpenRequests;
class FileWatch;
class PointerPress;

void register_app_info(ShellOperations& operations);
void register_opener(ShellOperations& operations);
// "recent.add": the desktop's recent-files list.
void register_recent_files(ShellOperations& operations);
// Writes recent-file entries GTK has not written yet; called once the main loop has ended.
void flush_recent_files();
// "fonts.families": the installed font families.
void register_font_families(ShellOperations& operations);
void register_file_dialogs(ShellOperations& operations, MainWindow& window);
void register_message_dialog(ShellOperations& operations, MainWindow& window);
void register_prompt_dialog(ShellOperations& operations, MainWindow& window);
void register_clipboard(ShellOperations& operations);
// `arguments`: the command line the program was started with, program name first.
void register_process(ShellOperations& operations, CloseRequest& close_request,
                      std::vector<std::string> arguments);
void register_updater(ShellOperations& operations, MainWindow& window);
void register_window_control(ShellOperations& operations, MainWindow& window,
                             CloseRequest& close_request, const PointerPress& press);
// "event.listen", "event.unlisten" and the page's answer to a close request.
// "open-files" events too.
void register_close_request(ShellOperations& operations, CloseRequest& close_request,
                            OpenRequests& open_requests);
// "watch.set": the files and folders whose changes on disk the page hears of.
void register_file_watch(ShellOperations& operations, FileWatch& watch);

}  // namespace scrivlet::shell
