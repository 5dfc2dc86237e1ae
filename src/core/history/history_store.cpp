/*
 * Keeps each note's versions in an index file and their texts in separate content files, which the
 * versions name by hash. Calls that take a path normalize it first; the index is then loaded,
 * changed and written back whole under mutex_, with nothing cached between calls. Versions lie
 * oldest first, and record and deleted_within take versions.back() as the newest. A text is stored
 * before the index that names it, and prune removes texts only after it has rewritten the indexes.
 */
#include "core/history/history_store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "core/channel/json.h"
#include "core/common/system_error.h"
#include "core/files/bounded_read.h"
#include "core/files/save_temp_files.h"
#include "core/history/blob_files.h"
#include "core/history/content_hash.h"
#include "core/history/exclusive_write.h"
#include "core/history/history_log.h"
#include "core/history/history_paths.h"
#include "core/history/index_files.h"
#include "core/history/private_files.h"

namespace scrivlet {
namespace {

constexpr std::string_view kBudgetFile = "budget.json";

// Eight random bytes become 16 hex digits; the 17th character is the terminating NUL that
// sodium_bin2hex writes.
std::string new_version_id() {
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// Uses lstat, so a dangling symbolic link counts as existing. Any error, not just a missing file,
// counts as not existing.
bool exists_now(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Each field is judged on its own and keeps its default when missing, of the wrong type or out of
// range: {"days": 0, "megabytes": 200} gives 30 days and 200 megabytes. Text that is not valid
// JSON gives both defaults, because parsing is told not to throw.
HistoryBudget parse_budget(std::string_view text) {
  HistoryBudget budget;
  Json doc = Json::parse(text, nullptr, false);
  if (!doc.is_object()) return budget;
  auto days = doc.find("days");
  auto megabytes = doc.find("megabytes");
  if (days != doc.end() && days->is_number_unsigned() && *days >= 1u && *days <= kMaxBudgetDays)
    budget.days = days->get<std::uint64_t>();
  if (megabytes != doc.end() && megabytes->is_number_unsigned() && *megabytes >= 1u &&
      *megabytes <= kMaxBudgetMegabytes)
    budget.megabytes = megabytes->get<std::uint64_t>();
  return budget;
}

// Joins the versions of two histories of one path, in the order of their times.
void join_versions(NoteHistory& into, std::vector<HistoryVersion> arriving) {
  for (HistoryVersion& v : arriving) {
    // Ids must be unique within a history, since read_locked answers the first match. The check
    // also covers arriving versions already added.
    const bool taken = std::any_of(into.versions.begin(), into.versions.end(),
                                   [&](const HistoryVersion& old) { return old.id == v.id; });
    if (taken) v.id = new_version_id();
    into.versions.push_back(std::move(v));
  }
  // Sorting restores the oldest-first order after the append. Being stable, it keeps versions
  // already here before arriving ones of the same time.
  std::stable_sort(
      into.versions.begin(), into.versions.end(),
      [](const HistoryVersion& a, const HistoryVersion& b) { return a.time_ms < b.time_ms; });
}

}  // namespace

std::int64_t system_time_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The folders are built from root_, which works because root_ is declared, and so initialized,
// before them. Nothing is created on disk here; the writing calls make the folders they need.
HistoryStore::HistoryStore(std::string root, HistoryClock clock)
    : root_(std::move(root)),
      index_dir_(root_ + "/notes"),
      blob_dir_(root_ + "/contents"),
      clock_(std::move(clock)) {
  // sodium_init answers 1 when it was already set up, so only a negative result is a failure.
  if (sodium_init() < 0) log_history_problem("the random source could not be set up");
}

// Call with mutex_ held, as record, move and prune do: they load an index, change it and write it
// back, and another write in between would be lost.
Status HistoryStore::write_index(const std::string& key, const NoteHistory& history) {
  if (Status made = make_private_folder(index_dir_); !made) return made;
  return replace_private_file(index_dir_, index_file_name(key), serialize_history(history));
}

Result<bool> HistoryStore::record(std::string_view requested, std::string_view content,
                                  VersionReason reason) {
  auto path = normal_note_path(requested);
  if (!path) return fail(path.error());
  if (content.size() > kMaxTextFileBytes) return fail(too_large_message(kMaxTextFileBytes));
  // Hashed before the lock: the only part that grows with the note and needs no files.
  const std::string hash = content_hash(content);
  const std::string key = path_key(*path);

  std::lock_guard lock(mutex_);
  LoadedIndex index = load_index(index_dir_, key);
  // Starting afresh from an index that could not be read would overwrite versions that may still
  // be there. A missing or damaged one does start an empty history.
  if (index.state == IndexState::kUnreadable) return fail(index.problem);
  NoteHistory& history = index.history;
  if (index.state != IndexState::kReadable) history = NoteHistory{};
  // The index file is named by key alone, so the path must be stored inside for move and
  // deleted_within to match on it.
  history.path = *path;

  const std::int64_t now = clock_();
  if (!history.versions.empty()) {
    const HistoryVersion& newest = history.versions.back();
    const bool same = newest.blob == hash;
    // An unchanged text still gets a version when it marks a deletion that the newest one does
    // not. Without it deleted_within would not find the note.
    if (same && (reason != VersionReason::kDeleted || newest.reason == VersionReason::kDeleted))
      return false;
  }
  if (Status made = make_private_folder(blob_dir_); !made) return fail(made.error());
  // The text goes to disk before the index, so a failure in between leaves an unreferenced content
  // for prune to remove and not a version without its text.
  if (Status stored = put_blob(blob_dir_, hash, content); !stored) return fail(stored.error());

  HistoryVersion version{new_version_id(), now, content.size(), reason, hash, now};
  // Saves while typing: the newest save stands for all those made within a minute of the first
  // of them, and holds the last one's text.
  bool coalesce = false;
  if (reason == VersionReason::kSave && !history.versions.empty()) {
    const HistoryVersion& newest = history.versions.back();
    // With a first save at 0 ms, one at 40000 replaces it and keeps since_ms at 0, so one at 60000
    // starts a new version although only 20000 ms have passed since the last. The first comparison
    // starts a new version if the clock has gone back.
    coalesce = newest.reason == VersionReason::kSave && now >= newest.since_ms &&
               now - newest.since_ms < kSaveCoalesceMs;
    if (coalesce) version.since_ms = newest.since_ms;
  }
  if (coalesce) {
    history.versions.back() = std::move(version);
  } else {
    history.versions.push_back(std::move(version));
  }
  if (Status written = write_index(key, history); !written) return fail(written.error());
  return true;
}

Result<std::vector<HistoryVersion>> HistoryStore::list(std::string_view requested) {
  auto path = normal_note_path(requested);
  if (!path) return fail(path.error());
  std::lock_guard lock(mutex_);
  LoadedIndex index = load_index(index_dir_, path_key(*path));
  if (index.state == IndexState::kUnreadable) return fail(index.problem);
  std::vector<HistoryVersion> versions = std::move(index.history.versions);
  // Reversing before the stable sort puts the later recorded of two versions with equal times
  // first.
  std::reverse(versions.begin(), versions.end());
  std::stable_sort(
      versions.begin(), versions.end(),
      [](const HistoryVersion& a, const HistoryVersion& b) { return a.time_ms > b.time_ms; });
  return versions;
}

// The caller holds mutex_. It is not recursive, so restore must come here and not call read, which
// locks it again.
Result<std::string> HistoryStore::read_locked(const std::string& path, std::string_view id) {
  LoadedIndex index = load_index(index_dir_, path_key(path));
  if (index.state == IndexState::kUnreadable) return fail(index.problem);
  for (const HistoryVersion& v : index.history.versions) {
    if (v.id != id) continue;
    auto text = get_blob(blob_dir_, v.blob);
    if (!text) {
      // The log gets the file and the cause, while the caller gets only a general message.
      log_history_problem(blob_dir_ + "/" + v.blob + ": " + text.error());
      return fail("该版本的内容已损坏");
    }
    return text;
  }
  return fail("找不到该版本");
}

Result<std::string> HistoryStore::read(std::string_view requested, std::string_view id) {
  auto path = normal_note_path(requested);
  if (!path) return fail(path.error());
  std::lock_guard lock(mutex_);
  return read_locked(*path, id);
}

// Notes are moved one by one, and the first failure returns at once: those already moved stay at
// their new paths, the rest at their old ones. A single note without a readable history is a
// success with nothing to do.
Status HistoryStore::move(std::string_view from_requested, std::string_view to_requested,
                          bool folder) {
  auto from = normal_note_path(from_requested);
  if (!from) return fail(from.error());
  auto to = normal_note_path(to_requested);
  if (!to) return fail(to.error());
  if (*from == *to) return ok_status();

  std::lock_guard lock(mutex_);
  std::vector<IndexFile> moving;
  if (folder) {
    // Index names do not show which folder a note is in, so a folder move has to load them all.
    for (IndexFile& file : scan_indexes(index_dir_).notes) {
      if (is_within(file.history.path, *from)) moving.push_back(std::move(file));
    }
  } else {
    const std::string key = path_key(*from);
    LoadedIndex index = load_index(index_dir_, key);
    if (index.state == IndexState::kUnreadable) return fail(index.problem);
    if (index.state == IndexState::kReadable) moving.push_back({key, std::move(index.history)});
  }
  for (IndexFile& file : moving) {
    auto new_path = moved_path(file.history.path, *from, *to);
    if (!new_path) continue;
    const std::string new_key = path_key(*new_path);
    LoadedIndex there = load_index(index_dir_, new_key);
    if (there.state == IndexState::kUnreadable) return fail(there.problem);
    NoteHistory joined;
    if (there.state == IndexState::kReadable) joined = std::move(there.history);
    joined.path = *new_path;
    join_versions(joined, std::move(file.history.versions));
    if (Status written = write_index(new_key, joined); !written) return written;
    // The old index goes only once the new one is in place: a crash between the two leaves
    // the history under both paths, never under neither.
    ::unlink((index_dir_ + "/" + index_file_name(file.key)).c_str());
  }
  return ok_status();
}

Result<std::vector<DeletedNote>> HistoryStore::deleted_within(std::string_view requested) {
  auto root = normal_note_path(requested);
  if (!root) return fail(root.error());
  std::vector<DeletedNote> deleted;
  {
    std::lock_guard lock(mutex_);
    for (IndexFile& file : scan_indexes(index_dir_).notes) {
      if (file.history.versions.empty()) continue;
      const HistoryVersion& newest = file.history.versions.back();
      if (newest.reason != VersionReason::kDeleted) continue;
      // The root itself is left out; only what lies below it counts.
      if (file.history.path == *root || !is_within(file.history.path, *root)) continue;
      deleted.push_back({file.history.path, newest});
    }
  }
  // The file system is asked after the lock is released, so a slow disk here does not hold up
  // saves.
  std::erase_if(deleted, [](const DeletedNote& d) { return exists_now(d.path); });
  std::stable_sort(deleted.begin(), deleted.end(), [](const DeletedNote& a, const DeletedNote& b) {
    return a.version.time_ms > b.version.time_ms;
  });
  return deleted;
}

Result<std::string> HistoryStore::restore(std::string_view requested, std::string_view id) {
  auto path = normal_note_path(requested);
  if (!path) return fail(path.error());
  std::lock_guard lock(mutex_);
  auto text = read_locked(*path, id);
  if (!text) return fail(text.error());
  // The write itself refuses an existing file, so nothing can appear between a separate check and
  // the write. The index is left as it is: the note drops out of deleted_within because its path
  // exists again.
  const int err = write_file_exclusively(*path, *text);
  if (err == EEXIST) return fail("已存在同名文件: " + *path);
  if (err != 0) return fail(system_message(err));
  return *path;
}

// A missing or unreadable file, or one over 64 KiB, gives the default budget.
HistoryBudget HistoryStore::budget() {
  std::lock_guard lock(mutex_);
  auto text = read_regular_file(root_ + "/" + std::string(kBudgetFile), 64 * 1024);
  return text ? parse_budget(*text) : HistoryBudget{};
}

// Ranges are not checked here; parse_budget ignores a value outside them when it is read back.
Status HistoryStore::set_budget(const HistoryBudget& budget) {
  std::lock_guard lock(mutex_);
  if (Status made = make_private_folder(root_); !made) return made;
  const Json doc{{"days", budget.days}, {"megabytes", budget.megabytes}};
  return replace_private_file(root_, kBudgetFile, doc.dump());
}

Status HistoryStore::prune() {
  // budget() locks mutex_ itself, so it must be called before the lock below or the thread would
  // block on itself.
  const HistoryBudget kept = budget();
  std::lock_guard lock(mutex_);
  remove_stale_save_temps(index_dir_);
  remove_stale_save_temps(blob_dir_);
  remove_stale_save_temps(root_);
  IndexScan scan = scan_indexes(index_dir_);
  std::vector<NoteHistory> notes;
  notes.reserve(scan.notes.size());
  // Order is kept, so notes[i] still belongs to scan.notes[i].key; the loop that writes the
  // indexes depends on it.
  for (IndexFile& file : scan.notes) notes.push_back(std::move(file.history));
  const auto sizes = blob_sizes(blob_dir_);
  std::string problem;
  for (std::size_t i : prune_histories(notes, sizes, kept, clock_())) {
    // One failed write does not stop the others. The last failure is returned at the end.
    Status written = write_index(scan.notes[i].key, notes[i]);
    if (!written) {
      // The old index stays whole and keeps its contents referenced below.
      problem = written.error();
      notes[i].versions.clear();
      scan.complete = false;
    }
  }
  // A content is removed only when every index was read: one that could not be might still
  // refer to it.
  if (scan.complete) {
    // One content can serve several versions and notes, so the hashes are gathered over all of
    // them before anything is removed.
    std::set<std::string> referenced;
    for (const NoteHistory& note : notes)
      for (const HistoryVersion& v : note.versions) referenced.insert(v.blob);
    remove_blobs_except(blob_dir_, referenced);
  }
  if (!problem.empty()) return fail(problem);
  return ok_status();
}

}  // namespace scrivlet
