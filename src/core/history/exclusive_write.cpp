#include "core/history/exclusive_write.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/file_io.h"
#include "core/files/save_temp_files.h"

namespace scrivlet {
namespace {

// A rename that fails with EEXIST rather than replace; where the file system lacks it, a hard
// link (which never replaces either) and the removal of the temporary name.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

int write_file_exclusively(const std::string& path, std::string_view content) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return EEXIST;
  const std::string folder = directory_of(path);
  if (g_mkdir_with_parents(folder.c_str(), 0777) != 0) return errno;
  SaveTemp temp;
  if (int err = create_save_temp(folder, temp); err != 0) return err;
  int err = 0;
  if (::fchmod(temp.fd.get(), new_file_mode()) != 0) err = errno;
  if (err == 0) err = write_all_at(temp.fd.get(), content, 0);
  if (err == 0 && ::fsync(temp.fd.get()) != 0) err = errno;
  if (err == 0) err = rename_no_replace(temp.path, path);
  if (err != 0) {
    ::unlink(temp.path.c_str());
    return err;
  }
  (void)sync_folder(folder);
  return 0;
}

}  // namespace scrivlet
