// The notes' index files: "<key>.json" in the history's index folder, one per note, keyed by
// the hash of the note's path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"
#include "core/history/note_history.h"

namespace scrivlet {

enum class IndexState {
  kMissing,     // no history yet
  kReadable,    // read (damaged version entries left out and logged)
  kDamaged,     // there, but not an index: logged, treated as no history
  kUnreadable,  // the system would not read it (it may be fine): nothing may replace it now
};

struct LoadedIndex {
  IndexState state = IndexState::kMissing;
  NoteHistory history;
  std::string problem;  // why it could not be read, for the page (the log names the file)
};

std::string index_file_name(std::string_view key);

LoadedIndex load_index(const std::string& folder, std::string_view key);

struct IndexFile {
  std::string key;
  NoteHistory history;
};

struct IndexScan {
  std::vector<IndexFile> notes;
  // False when an index could not be read for a reason other than damage (or the folder
  // could not be listed): what it refers to must not be treated as unreferenced.
  bool complete = true;
};

// Every readable index in the folder; damaged ones are logged and left out.
IndexScan scan_indexes(const std::string& folder);

}  // namespace scrivlet
