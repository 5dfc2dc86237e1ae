// Small helpers for work that must run later on the main loop.
#pragma once

#include <functional>

namespace scrivlet::shell {

// Runs `task` once on the main loop when it is next idle. Used for changes that must not happen
// inside the signal handler that asked for them, such as destroying the web view while one of
// its script messages is being handled.
void run_when_idle(std::function<void()> task);

}  // namespace scrivlet::shell
