/*
 * Reads note indexes from disk, one by key or all in a folder, and sorts failures into damaged
 * files and those the system could not read. Callers depend on that difference: a damaged index
 * may be replaced, while an unreadable one may still hold good versions.
 */
#include "core/history/index_files.h"

#include <dirent.h>

#include <cerrno>
#include <memory>

#include "core/files/bounded_read.h"
#include "core/history/content_hash.h"
#include "core/history/history_log.h"

namespace scrivlet {
namespace {

constexpr std::string_view kSuffix = ".json";
constexpr std::size_t kKeyHexDigits = 32;
// An index lists versions of one note; far more than any budget keeps still fits.
constexpr std::uint64_t kMaxIndexBytes = 64ull * 1024 * 1024;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

// The ending must match kSuffix, which scan_indexes strips before load_index adds it again.
std::string index_file_name(std::string_view key) { return std::string(key) + ".json"; }

LoadedIndex load_index(const std::string& folder, std::string_view key) {
  LoadedIndex loaded;
  const std::string file = folder + "/" + index_file_name(key);
  OpenedFile opened;
  ReadError error;
  std::string text;
  if (!open_regular_file(file, opened, error) ||
      !read_bounded(opened.fd.get(), kMaxIndexBytes, text, error)) {
    // No file simply means no history yet, so this is neither logged nor given a problem text.
    if (error.kind == ReadError::Kind::kSystem && error.error_number == ENOENT) return loaded;
    // Not a regular file or far too large: nothing of ours.
    loaded.state =
        error.kind == ReadError::Kind::kSystem ? IndexState::kUnreadable : IndexState::kDamaged;
    loaded.problem = error.message;
    log_history_problem(file + ": " + error.message);
    return loaded;
  }
  auto parsed = parse_history(text);
  if (!parsed) {
    loaded.state = IndexState::kDamaged;
    loaded.problem = parsed.error();
    log_history_problem(file + ": " + parsed.error());
    return loaded;
  }
  // The index still counts as readable, so the next write of this history drops the damaged
  // entries from the file too.
  if (parsed->skipped > 0) {
    log_history_problem(file + ": " + std::to_string(parsed->skipped) +
                        " damaged version entries left out");
  }
  loaded.state = IndexState::kReadable;
  loaded.history = std::move(parsed->history);
  return loaded;
}

IndexScan scan_indexes(const std::string& folder) {
  IndexScan scan;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    // A folder not made yet holds no indexes, so the empty scan is complete; any other error means
    // some may be unseen.
    if (errno != ENOENT) scan.complete = false;
    return scan;
  }
  while (const dirent* e = ::readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (!name.ends_with(kSuffix)) continue;
    std::string_view key = name.substr(0, name.size() - kSuffix.size());
    // Passes over files whose name is not a key, such as "notes.json".
    if (!is_hex_name(key, kKeyHexDigits)) continue;
    LoadedIndex loaded = load_index(folder, key);
    // Tells prune to keep all contents. A damaged index is skipped without this, so it does not
    // hold back the removal.
    if (loaded.state == IndexState::kUnreadable) scan.complete = false;
    if (loaded.state != IndexState::kReadable) continue;
    scan.notes.push_back({std::string(key), std::move(loaded.history)});
  }
  return scan;
}

}  // namespace scrivlet
