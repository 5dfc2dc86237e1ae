// Registers the window shell's services that the page may call (dialogs, clipboard, opener,
// window control, process, updater) under their operation names.
#pragma once

#include "shell/main_window.h"
#include "shell/shell_operations.h"

namespace scrivlet::shell {

void register_shell_services(ShellOperations& operations, MainWindow& window);

}  // namespace scrivlet::shell
