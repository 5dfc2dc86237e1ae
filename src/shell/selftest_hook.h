// The start-up hook of the self-test mode: it asks the page to write its report
// ("dbe-selftest.json" in the per-user temporary folder) once, when the page is ready and at
// least four seconds after start. On a loaded machine the page may still be starting then; the
// request waits for the page's load and for its start-up to finish.
#pragma once

#include <string>

namespace scrivlet::shell {

class MainWindow;

void start_selftest_hook(bool selftest, MainWindow& window);

// The script that asks the page for its report at `report_path` as soon as the page says it has
// started (window.__test.started), at once when it already has.
std::string selftest_script(const std::string& report_path);

}  // namespace scrivlet::shell
