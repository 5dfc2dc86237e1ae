// Problems of the history that nobody waits for (a damaged index skipped, a prune that could
// not finish) go to standard error.
#pragma once

#include <string_view>

namespace scrivlet {

void log_history_problem(std::string_view what);

}  // namespace scrivlet
