/*
 * Logs each history failure, but tells the page only about the first since the last success, using
 * one process-wide atomic flag.
 */
#include "core/history/history_failures.h"

#include <atomic>

#include "core/history/history_log.h"

namespace scrivlet {
namespace {

std::atomic<bool>& told() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

void report_history_failure(const std::string& reason, const EventSink& events) {
  const std::string message = std::string(kHistoryFailurePrefix) + reason;
  log_history_problem(message);
  // The sink is tested first, so a failure without one does not use up the notice.
  if (!events || told().exchange(true)) return;
  events(kHistoryFailedEvent, Json{{"message", message}});
}

void note_history_success() { told().store(false); }

}  // namespace scrivlet
