// The start-up hook of the self-test mode: four seconds after start it asks the page to write
// its report ("dbe-selftest.json" in the per-user temporary folder).
#pragma once

#include <string>

namespace scrivlet::shell {

void start_selftest_hook(bool selftest);

// The script that asks the page for its report at `report_path`.
std::string selftest_script(const std::string& report_path);

}  // namespace scrivlet::shell
