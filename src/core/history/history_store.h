// The local history of notes: earlier versions of each note, kept in a folder of the user's own
// (never inside the notes folder). Contents are stored compressed, once per distinct text; each
// note has an index listing its versions. Every file is replaced atomically, so a crash or a
// full disk leaves the history as it was before the failed write. Safe to use from several
// threads: one operation at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"
#include "core/history/history_budget.h"
#include "core/history/note_history.h"

namespace scrivlet {

// Milliseconds since the epoch.
using HistoryClock = std::function<std::int64_t()>;
std::int64_t system_time_ms();

// Saves while typing keep at most one version per this time: the last save of each.
inline constexpr std::int64_t kSaveCoalesceMs = 60'000;

struct DeletedNote {
  std::string path;
  HistoryVersion version;
};

class HistoryStore {
 public:
  explicit HistoryStore(std::string root, HistoryClock clock = system_time_ms);

  const std::string& root() const { return root_; }

  // Records `content` as the newest version of the note at `path`. A content equal to the
  // newest version adds nothing, except that a deletion is marked unless the newest version
  // already marks it; a save replaces the newest version when that is a save whose first save
  // was made less than kSaveCoalesceMs ago. Answers whether a version was written.
  Result<bool> record(std::string_view path, std::string_view content, VersionReason reason);

  // The note's versions, newest first; none for a note without history.
  Result<std::vector<HistoryVersion>> list(std::string_view path);

  // The text of one version. Fails with "找不到该版本" for an unknown id.
  Result<std::string> read(std::string_view path, std::string_view id);

  // The history of the note at `from`, or with `folder` of every note below it, follows it to
  // `to`. Histories already kept at the new paths are joined with the ones that arrive.
  Status move(std::string_view from, std::string_view to, bool folder);

  // Notes within `root` whose newest version marks a deletion and where nothing exists now,
  // newest first.
  Result<std::vector<DeletedNote>> deleted_within(std::string_view root);

  // Writes a version to `path` where nothing exists (making missing folders) and answers the
  // path; refuses with "已存在同名文件: PATH" when something does.
  Result<std::string> restore(std::string_view path, std::string_view id);

  HistoryBudget budget();
  Status set_budget(const HistoryBudget& budget);

  // Drops what the budget does not keep, and the stored contents no version refers to.
  Status prune();

 private:
  Result<std::string> read_locked(const std::string& path, std::string_view id);
  Status write_index(const std::string& key, const NoteHistory& history);

  std::string root_;
  std::string index_dir_;
  std::string blob_dir_;
  HistoryClock clock_;
  std::mutex mutex_;
};

}  // namespace scrivlet
