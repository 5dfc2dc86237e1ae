/*
 * Stores each entry as one file whose name is the key plus a suffix. Writing and removing check
 * the key before a path is built from it, and listing applies the same check to the names it
 * finds, so all three agree on what an entry is. Those functions take the folder as an argument;
 * the default folder is a process-wide setting, read and changed under one mutex.
 */
#include "core/recovery/recovery_journal.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "core/app/app_config.h"
#include "core/common/system_error.h"
#include "core/files/atomic_file.h"
#include "core/files/bounded_read.h"

namespace scrivlet {
namespace {

constexpr std::string_view kSuffix = ".json";
constexpr std::size_t kMaxKeyLength = 64;

Failure bad_key(std::string_view key) {
  return fail("invalid recovery key \"" + std::string(key) +
              "\": expected 1 to 64 of A-Z, a-z, 0-9, - and _");
}

std::string entry_path(const std::string& dir, std::string_view key) {
  return dir + "/" + std::string(key) + std::string(kSuffix);
}

// A function-local static is built on first use, so the mutex and the setting are ready even for
// calls made during static initialization.
std::mutex& dir_mutex() {
  static std::mutex m;
  return m;
}

std::string& dir_setting() {
  static std::string dir;
  return dir;
}

}  // namespace

void set_default_recovery_dir(std::string dir) {
  std::lock_guard lock(dir_mutex());
  dir_setting() = std::move(dir);
}

std::string default_recovery_dir() {
  {
    std::lock_guard lock(dir_mutex());
    // The copy is made while the lock is held, so another thread's set cannot change the string
    // midway.
    if (!dir_setting().empty()) return dir_setting();
  }
  return std::string(g_get_user_data_dir()) + "/" + std::string(app_config::kAppIdentifier) +
         "/recovery";
}

bool is_recovery_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  // "/" and "." are not accepted, so a key can neither name another folder nor contain the suffix.
  // The explicit ranges keep the answer independent of the locale.
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

Status write_recovery_entry(const std::string& dir, std::string_view key,
                            std::string_view content) {
  if (!is_recovery_key(key)) return bad_key(key);
  // The journal holds the user's unsaved words: only the user may read the folder.
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return fail(system_message(errno));
  return replace_file_contents(entry_path(dir, key), content);
}

Result<std::vector<RecoveryEntry>> list_recovery_entries(const std::string& dir) {
  std::vector<RecoveryEntry> entries;
  GError* raw = nullptr;
  GDir* handle = g_dir_open(dir.c_str(), 0, &raw);
  if (handle == nullptr) {
    // The code and the message are taken before the error is freed, because the message belongs to
    // it.
    const bool missing = raw != nullptr && g_error_matches(raw, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    std::string message = raw != nullptr ? raw->message : "cannot open the recovery folder";
    if (raw != nullptr) g_error_free(raw);
    if (missing) return entries;
    return fail(message);
  }
  for (const gchar* name = g_dir_read_name(handle); name != nullptr;
       name = g_dir_read_name(handle)) {
    std::string_view file(name);
    if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix)) continue;
    // This views GLib's own name buffer, which the next read may overwrite, so the entry below
    // gets a copy. "draft1.json" gives "draft1".
    std::string_view key = file.substr(0, file.size() - kSuffix.size());
    if (!is_recovery_key(key)) continue;  // temporary files of a write, others' files
    // A name that is no regular file (a FIFO would block the start), an entry removed
    // meanwhile or one too long to be ours is not an entry.
    auto text = read_regular_file(entry_path(dir, key));
    // One unreadable file is skipped so that the other entries can still be recovered.
    if (!text) continue;
    entries.push_back({std::string(key), std::move(text).value()});
  }
  g_dir_close(handle);
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.key < b.key; });
  return entries;
}

Status remove_recovery_entry(const std::string& dir, std::string_view key) {
  if (!is_recovery_key(key)) return bad_key(key);
  if (::unlink(entry_path(dir, key).c_str()) != 0 && errno != ENOENT) {
    return fail(system_message(errno));
  }
  return ok_status();
}

Json to_json(const std::vector<RecoveryEntry>& entries) {
  Json list = Json::array();
  for (const RecoveryEntry& e : entries)
    list.push_back(Json{{"key", e.key}, {"content", e.content}});
  return list;
}

}  // namespace scrivlet
