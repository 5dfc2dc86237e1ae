#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/system_error.h"
#include "core/files/file_io.h"
#include "core/files/link_target.h"
#include "core/files/save_recovery.h"
#include "core/files/save_temp_files.h"

namespace scrivlet {
namespace {

bool is_permission_error(int err) { return err == EACCES || err == EPERM; }

// Removes the temporary file unless it was renamed into place.
class TempCleanup {
 public:
  explicit TempCleanup(const std::string& path) : path_(path) {}
  TempCleanup(const TempCleanup&) = delete;
  TempCleanup& operator=(const TempCleanup&) = delete;
  ~TempCleanup() {
    if (!renamed_) ::unlink(path_.c_str());
  }
  void renamed() { renamed_ = true; }

 private:
  const std::string& path_;
  bool renamed_ = false;
};

}  // namespace

Status replace_file_contents(const std::string& requested, std::string_view content) {
  auto target = follow_links(requested);
  if (!target) return fail(target.error());
  const std::string& path = *target;

  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return fail(system_message(EISDIR));
  // The note itself must be writable by us, whatever the folder allows.
  if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return fail(system_message(errno));
  }
  // An earlier in-place save of this note that was cut short is settled first.
  if (exists) (void)recover_interrupted_save(path);

  const std::string dir = directory_of(path);
  remove_stale_save_temps(dir);
  SaveTemp temp;
  if (int err = create_save_temp(dir, temp); err != 0) {
    if (exists && is_permission_error(err)) return write_in_place_recoverably(path, content);
    return fail(system_message(err));
  }
  TempCleanup cleanup(temp.path);

  mode_t mode = new_file_mode();
  if (exists) {
    mode = old.st_mode & 07777;
    // The new file must become what the old one was: the same owner and group, and the only
    // name of its data. Otherwise the note is written in place.
    if (old.st_nlink > 1 || ::fchown(temp.fd.get(), old.st_uid, old.st_gid) != 0) {
      return write_in_place_recoverably(path, content);
    }
  }
  if (::fchmod(temp.fd.get(), mode) != 0) return fail(system_message(errno));
  if (int err = write_all_at(temp.fd.get(), content, 0); err != 0) {
    return fail(system_message(err));
  }
  if (::fsync(temp.fd.get()) != 0) return fail(system_message(errno));
  if (::rename(temp.path.c_str(), path.c_str()) != 0) {
    const int err = errno;
    // A sticky folder lets us write another user's note but not replace it.
    if (exists && is_permission_error(err)) return write_in_place_recoverably(path, content);
    return fail(system_message(err));
  }
  cleanup.renamed();
  // The lock on the temporary file is held until it has its final name; the data is already
  // flushed, so closing has nothing left to report.
  temp.fd.reset();
  sync_folder(dir);  // makes the rename itself durable
  return ok_status();
}

}  // namespace scrivlet
