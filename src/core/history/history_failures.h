// A history that cannot be written never stops a save: the failure is logged, and the page is
// told once, through the event "history-failed" {message}. After a history write succeeds
// again, the next failure is told again.
#pragma once

#include <string>
#include <string_view>

#include "core/channel/command_handler.h"

namespace scrivlet {

inline constexpr std::string_view kHistoryFailedEvent = "history-failed";
inline constexpr std::string_view kHistoryFailurePrefix = "版本历史失败: ";

void report_history_failure(const std::string& reason, const EventSink& events);
void note_history_success();

}  // namespace scrivlet
