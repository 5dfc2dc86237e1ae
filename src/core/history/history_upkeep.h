// Pruning the history to its budget, on a thread of its own so that neither the window nor the
// file commands wait for it. Requests made while a prune runs are gathered into one more.
#pragma once

#include <chrono>
#include <memory>

#include "core/history/history_store.h"

namespace scrivlet {

void prune_in_background(std::shared_ptr<HistoryStore> store);

// Prunes the store once, `delay` after now (after the program has started).
void prune_after(std::shared_ptr<HistoryStore> store, std::chrono::milliseconds delay);

}  // namespace scrivlet
