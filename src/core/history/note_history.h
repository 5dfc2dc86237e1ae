// One note's history as its index file holds it: the note's path and its versions, oldest
// first, each naming its stored content by hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"

namespace scrivlet {

// What made a version: a save by the program, the text before a change made outside it, or the
// last text of a note that was deleted or moved away.
enum class VersionReason { kSave, kExternal, kDeleted };

std::string_view reason_name(VersionReason reason);
std::optional<VersionReason> parse_reason(std::string_view name);

struct HistoryVersion {
  std::string id;
  std::int64_t time_ms = 0;  // milliseconds since the epoch
  std::uint64_t bytes = 0;   // the content's size in UTF-8 bytes
  VersionReason reason = VersionReason::kSave;
  std::string blob;  // the content's hash
  // For a save: when the first of the saves this version stands for was made. Saves within a
  // minute of it replace this version; the minute does not start again with each of them.
  std::int64_t since_ms = 0;
};

struct NoteHistory {
  std::string path;
  std::vector<HistoryVersion> versions;  // oldest first
};

std::string serialize_history(const NoteHistory& history);

struct ParsedHistory {
  NoteHistory history;
  std::size_t skipped = 0;  // version entries of a wrong shape, left out
};

// Reads an index; a damaged version entry is left out, a text that is no index at all fails.
Result<ParsedHistory> parse_history(std::string_view text);

}  // namespace scrivlet
