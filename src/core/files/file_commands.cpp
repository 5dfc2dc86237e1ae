#include "core/files/file_commands.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "core/common/system_error.h"
#include "core/files/atomic_file.h"
#include "core/files/bounded_read.h"
#include "core/files/save_recovery.h"
#include "core/files/text_encoding.h"

namespace scrivlet {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool is_existing_folder(const std::string& path, struct stat* st = nullptr) {
  struct stat local {};
  struct stat* s = st != nullptr ? st : &local;
  return ::stat(path.c_str(), s) == 0 && S_ISDIR(s->st_mode);
}

// Reads the entries of an open folder; entries the system cannot report are skipped.
template <typename Visit>
void for_each_entry(DIR* dir, Visit&& visit) {
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    visit(*e);
  }
}

// Sort key of list_dir: Unicode lower case compared byte by byte, stable.
void sort_by_lower_name(std::vector<DirEntry>& entries) {
  std::vector<std::pair<std::string, DirEntry>> keyed;
  keyed.reserve(entries.size());
  for (auto& e : entries) keyed.emplace_back(unicode_lower(e.name), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.clear();
  for (auto& k : keyed) entries.push_back(std::move(k.second));
}

// A path the system would cut short at its first NUL byte, naming some other file.
bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

constexpr std::string_view kNulInPath = "path contains a NUL byte";

}  // namespace

Json to_json(const DirEntry& entry) {
  Json j = Json::object();
  j["name"] = entry.name;
  j["path"] = entry.path;
  j["is_dir"] = entry.is_dir;
  if (entry.name_lossy) j["name_lossy"] = true;
  return j;
}

Json to_json(const std::vector<DirEntry>& entries) {
  Json arr = Json::array();
  for (const auto& e : entries) arr.push_back(to_json(e));
  return arr;
}

bool has_note_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  std::string ext = unicode_lower(name.substr(dot + 1));
  static constexpr std::array<std::string_view, 5> kNoteExtensions{"md", "markdown", "txt", "mdown",
                                                                   "mkd"};
  return std::find(kNoteExtensions.begin(), kNoteExtensions.end(), ext) != kNoteExtensions.end();
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

Result<std::vector<DirEntry>> list_dir(const std::string& path) {
  if (has_nul(path)) return fail("不是有效目录: " + std::string(kNulInPath));
  if (!is_existing_folder(path)) return fail("不是有效目录: " + path);
  DirHandle dir(opendir(path.c_str()));
  if (!dir) return fail(system_message(errno));

  std::vector<DirEntry> folders, files;
  const std::string base = utf8_lossy(path);
  for_each_entry(dir.get(), [&](const dirent& e) {
    std::string_view raw = e.d_name;
    if (raw.front() == '.') return;
    // The entry's type from the listing spares a query per entry; links and file systems that
    // do not report types are asked.
    bool folder = e.d_type == DT_DIR;
    if (e.d_type == DT_LNK || e.d_type == DT_UNKNOWN)
      folder = is_existing_folder(join_path(path, raw));
    const bool lossy = !is_valid_utf8(raw);
    std::string name = lossy ? utf8_lossy(raw) : std::string(raw);
    if (!folder && !has_note_extension(name)) return;
    DirEntry entry{name, join_path(base, name), folder, lossy};
    (folder ? folders : files).push_back(std::move(entry));
  });
  sort_by_lower_name(folders);
  sort_by_lower_name(files);
  for (auto& f : files) folders.push_back(std::move(f));
  return folders;
}

Result<std::string> read_text(const std::string& path) {
  if (has_nul(path)) return fail("读取失败: " + std::string(kNulInPath));
  // A save of this note cut short in place is finished first, so that what is read is a
  // whole text: the new one if it was written completely, the old one otherwise.
  (void)recover_interrupted_save(path);
  auto bytes = read_regular_file(path);
  if (!bytes) return fail("读取失败: " + bytes.error());
  if (!is_valid_utf8(*bytes)) return fail("读取失败: stream did not contain valid UTF-8");
  return std::move(bytes).value();
}

Status write_text(const std::string& path, std::string_view content) {
  if (has_nul(path)) return fail("写入失败: " + std::string(kNulInPath));
  std::string parent;
  if (size_t slash = path.rfind('/'); slash != std::string::npos) parent = path.substr(0, slash);
  if (!parent.empty()) {
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0) {
      if (g_mkdir_with_parents(parent.c_str(), 0777) != 0) return fail(system_message(errno));
    }
  }
  Status written = replace_file_contents(path, content);
  if (!written) return fail("写入失败: " + written.error());
  return ok_status();
}

Result<std::string> read_file_base64(const std::string& path) {
  if (has_nul(path)) return fail("读取失败: " + std::string(kNulInPath));
  auto bytes = read_regular_file(path);
  if (!bytes) return fail("读取失败: " + bytes.error());
  if (bytes->empty()) return std::string();
  std::unique_ptr<gchar, decltype(&g_free)> b64(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size()), &g_free);
  return std::string(b64.get());
}

std::vector<DirEntry> search_files(const std::string& root, std::string_view query,
                                   std::uint64_t limit) {
  std::vector<DirEntry> results;
  const std::string needle = unicode_lower(query);
  // A root with a NUL names no folder: like a missing root, it has no results.
  if (needle.empty() || has_nul(root) || limit == 0) return results;
  // The matches kept so far form a heap with the greatest path on top; a match beyond the limit
  // pushes that one out, so the answer is the first `limit` by path whatever the walk's order.
  const auto by_path = [](const DirEntry& a, const DirEntry& b) { return a.path < b.path; };

  // Folders already searched, by device and inode, so that folder links cannot loop the walk.
  std::set<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    std::string folder = std::move(stack.back());
    stack.pop_back();
    struct stat st {};
    if (!is_existing_folder(folder, &st) || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    DirHandle dir(opendir(folder.c_str()));
    if (!dir) continue;
    for_each_entry(dir.get(), [&](const dirent& e) {
      std::string_view raw = e.d_name;
      if (raw.front() == '.') return;
      std::string full_path = join_path(folder, raw);
      bool is_folder = e.d_type == DT_DIR || ((e.d_type == DT_LNK || e.d_type == DT_UNKNOWN) &&
                                              is_existing_folder(full_path));
      if (is_folder) {
        stack.push_back(std::move(full_path));
        return;
      }
      std::string name = utf8_lossy(raw);
      if (!has_note_extension(name)) return;
      if (unicode_lower(name).find(needle) == std::string::npos) return;
      DirEntry hit{name, utf8_lossy(full_path), false, !is_valid_utf8(raw)};
      if (results.size() == limit) {
        if (!by_path(hit, results.front())) return;
        std::pop_heap(results.begin(), results.end(), by_path);
        results.back() = std::move(hit);
      } else {
        results.push_back(std::move(hit));
      }
      std::push_heap(results.begin(), results.end(), by_path);
    });
  }
  std::sort_heap(results.begin(), results.end(), by_path);
  return results;
}

std::string clear_webview_cache() { return "当前平台无需清理"; }

}  // namespace scrivlet
