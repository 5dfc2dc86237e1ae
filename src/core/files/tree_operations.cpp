/*
 * Each operation validates its input, builds a target path and, where it can, leaves the test for
 * a taken name to the system call itself, so that a name created in between still shows up as
 * EEXIST. Names typed by the user pass through entry_name first. rename_entry and move_entry share
 * rename_no_replace and choose their message by the errno it leaves.
 */
#include "core/files/tree_operations.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/common/system_error.h"
#include "core/files/file_commands.h"

namespace scrivlet {
namespace {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

constexpr std::string_view kTaken = "已存在同名项目: ";

// lstat does not follow links, so a dangling symbolic link counts as an entry. Any failure of the
// call, not just a missing entry, reads as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// "/a/b/" gives "/a", "/a" gives "/" and a bare "a" gives ".". Without the trimming, "/a/b/" would
// give "/a/b", the entry itself.
std::string parent_of(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// A rename that never replaces an entry already there.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead to the fallback; any other, EEXIST included, is final.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the no-replace rename: a hard link never replaces either, and the old
  // name goes only once the new one exists. Folders cannot be linked; they are checked first.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    return ::unlink(from.c_str());
  }
  if (exists(to)) {
    // Set by hand, because the successful lstat leaves no error and the callers recognise a taken
    // name by this value.
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

}  // namespace

Result<std::string> entry_name(std::string_view typed) {
  std::string_view name = typed;
  while (!name.empty() && g_ascii_isspace(name.front())) name.remove_prefix(1);
  while (!name.empty() && g_ascii_isspace(name.back())) name.remove_suffix(1);
  if (name.empty()) return fail("名称不能为空");
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return fail("名称不能包含 /");
  if (name == "." || name == "..") return fail("名称无效: " + std::string(name));
  // The limit counts bytes, not characters: at three bytes each, 85 Chinese characters just fit.
  if (name.size() > 255) return fail("名称过长");
  // The length is passed because a string_view need not end in a NUL.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
    return fail("名称不是有效的文本");
  return std::string(name);
}

Result<std::string> create_note(const std::string& folder, std::string_view typed) {
  auto name = entry_name(typed);
  if (!name) return fail("新建失败: " + name.error());
  if (!has_note_extension(*name)) *name += ".md";
  const std::string path = join_path(folder, *name);
  // O_EXCL makes the open fail on a name that exists, even as a dangling link, so no note is ever
  // emptied here. The umask narrows the mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return fail("新建失败: " + std::string(kTaken) + *name);
    return fail("新建失败: " + system_message(errno));
  }
  ::close(fd);
  return path;
}

Result<std::string> create_folder(const std::string& folder, std::string_view typed) {
  auto name = entry_name(typed);
  if (!name) return fail("新建失败: " + name.error());
  const std::string path = join_path(folder, *name);
  if (::mkdir(path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return fail("新建失败: " + std::string(kTaken) + *name);
    return fail("新建失败: " + system_message(errno));
  }
  return path;
}

Result<std::string> rename_entry(const std::string& path, std::string_view typed) {
  auto name = entry_name(typed);
  if (!name) return fail("重命名失败: " + name.error());
  if (!exists(path)) return fail("重命名失败: " + system_message(ENOENT));
  const std::string target = join_path(parent_of(path), *name);
  // An unchanged name has to stop here, since the no-replace rename would find the entry itself
  // and report it as taken.
  if (target == path) return path;
  if (rename_no_replace(path, target) != 0) {
    if (errno == EEXIST) return fail("重命名失败: " + std::string(kTaken) + *name);
    return fail("重命名失败: " + system_message(errno));
  }
  return target;
}

Result<std::string> move_entry(const std::string& path, const std::string& folder) {
  // The name is cut out after the last slash below, so "/n/a/" would otherwise give an empty one.
  std::string from = path;
  while (from.size() > 1 && from.back() == '/') from.pop_back();
  if (!exists(from)) return fail("移动失败: " + system_message(ENOENT));
  struct stat st {};
  // stat follows links, so a symbolic link to a folder is accepted as the destination.
  if (::stat(folder.c_str(), &st) != 0) return fail("移动失败: " + system_message(errno));
  if (!S_ISDIR(st.st_mode)) return fail("移动失败: " + system_message(ENOTDIR));
  std::string into = folder;
  while (into.size() > 1 && into.back() == '/') into.pop_back();
  // The added slash keeps siblings apart: "/n/a" may move into "/n/ab" but not into "/n/a/b".
  if (into == from || into.starts_with(from + "/"))
    return fail("移动失败: 不能移到自身或其中的文件夹");
  const std::string name = from.substr(from.rfind('/') + 1);
  const std::string target = join_path(into, name);
  if (target == from || parent_of(from) == into) return from;
  if (rename_no_replace(from, target) != 0) {
    if (errno == EEXIST) return fail("移动失败: " + std::string(kTaken) + name);
    return fail("移动失败: " + system_message(errno));
  }
  return target;
}

Status trash_entry(const std::string& path) {
  if (!exists(path)) return fail("移到回收站失败: " + system_message(ENOENT));
  std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(path.c_str()));
  GError* raw = nullptr;
  if (!g_file_trash(file.get(), nullptr, &raw)) {
    // On failure GLib hands over an allocated error; this owner frees it once the message has been
    // copied.
    std::unique_ptr<GError, GErrorFree> error(raw);
    return fail("移到回收站失败: " + std::string(error ? error->message : "unknown error"));
  }
  return ok_status();
}

}  // namespace scrivlet
