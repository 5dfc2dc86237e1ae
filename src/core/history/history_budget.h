// How much history is kept, and which versions a prune drops to stay within it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/history/note_history.h"

namespace scrivlet {

struct HistoryBudget {
  std::uint64_t days = 30;
  std::uint64_t megabytes = 500;
};

inline constexpr std::uint64_t kMaxBudgetDays = 36500;
inline constexpr std::uint64_t kMaxBudgetMegabytes = 1024 * 1024;

// Drops versions older than the budget's days, then, while the stored contents together are
// larger than its megabytes, the oldest version of the note whose history holds the most. The
// newest version of every note is always kept. `blob_sizes` gives each stored content's size on
// disk by hash; a content shared by several versions or notes counts once. Answers the
// positions in `notes` of the histories that changed.
std::vector<std::size_t> prune_histories(std::vector<NoteHistory>& notes,
                                         const std::map<std::string, std::uint64_t>& blob_sizes,
                                         const HistoryBudget& budget, std::int64_t now_ms);

}  // namespace scrivlet
