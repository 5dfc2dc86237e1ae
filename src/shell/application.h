// Builds the window shell, opens the main window and runs the event loop until it is gone.
#pragma once

#include "core/app/startup_options.h"

namespace scrivlet::shell {

// Answers the process exit status.
int run_application(const StartupOptions& options);

}  // namespace scrivlet::shell
