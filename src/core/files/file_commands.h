// The file commands the page calls: list a folder, read and write text, read bytes as base64,
// search a folder tree for notes by name, and the no-op cache clearing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

struct DirEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
  // The name on disk is not valid UTF-8: `name` and `path` hold U+FFFD in its place and name no
  // file, so the entry cannot be opened through them. Answered as "name_lossy": true.
  bool name_lossy = false;
};

Json to_json(const DirEntry& entry);
Json to_json(const std::vector<DirEntry>& entries);

inline constexpr std::uint64_t kDefaultSearchLimit = 300;

// True when the name's extension (after its last ".", not a leading one) lower-cased is one of
// md, markdown, txt, mdown, mkd.
bool has_note_extension(std::string_view name);

// folder joined with name by "/", none added when the folder already ends with one.
std::string join_path(std::string_view folder, std::string_view name);

Result<std::vector<DirEntry>> list_dir(const std::string& path);
Result<std::string> read_text(const std::string& path);
Status write_text(const std::string& path, std::string_view content);
Result<std::string> read_file_base64(const std::string& path);
// The first `limit` matches in the order of their paths, of all matches below `root`.
std::vector<DirEntry> search_files(const std::string& root, std::string_view query,
                                   std::uint64_t limit);
std::string clear_webview_cache();

}  // namespace scrivlet
