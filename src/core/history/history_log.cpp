/*
 * Prints with an explicit length, since a string_view need not end in NUL.
 */
#include "core/history/history_log.h"

#include <cstdio>

namespace scrivlet {

void log_history_problem(std::string_view what) {
  std::fprintf(stderr, "note history: %.*s\n", static_cast<int>(what.size()), what.data());
}

}  // namespace scrivlet
