// The search_text host command: {root, query, options: {case_sensitive, whole_word, regex}, id}.
// Matching notes go to the page in batches as the event "text-search" with {id, notes}; the
// answer is {id, ...totals} once the search has finished or was stopped. A new search_text
// stops the one before it, so that only the latest search keeps the workers busy.
#pragma once

#include <string_view>

#include "core/channel/command_handler.h"
#include "core/channel/json.h"

namespace scrivlet {

inline constexpr std::string_view kTextSearchEvent = "text-search";

// Decodes the arguments on the calling thread (a bad argument or pattern is answered at once),
// then searches on a worker thread and answers from there.
void start_search_text(const Json& args, const Responder& respond, const EventSink& events);

}  // namespace scrivlet
