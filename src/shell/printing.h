// Printing the page: "webview.print" starts the web view's print operation for the page as laid
// out for print media. It shows the desktop's print dialog, from which a PDF can also be made
// ("Print to File"). Under automation a PDF file can be named instead: the page is then printed
// to that file without a dialog, so tests need no person.
#pragma once

#include <string>

#include "shell/main_window.h"
#include "shell/shell_operations.h"

namespace scrivlet::shell {

// `pdf_path`: empty for the print dialog; otherwise the file every print writes.
void register_printing(ShellOperations& operations, MainWindow& window, std::string pdf_path);

}  // namespace scrivlet::shell
