/*
 * Replaces a program file through a temporary file in the same folder. create_beside opens it, the
 * caller writes the package through fd(), and install_over finishes it and renames it into place.
 * The object owns both the descriptor and the name on disk; -1 and an empty path mark what it has
 * given up, so the destructor cleans up just what is left.
 */
#include "core/update/program_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/system_error.h"
#include "core/update/update_refusal.h"

namespace scrivlet::update {
namespace {

// "prog" gives ".", "/prog" gives "/" and "/opt/app/prog" gives "/opt/app".
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Result<PackageFile> PackageFile::create_beside(const std::string& program) {
  const std::string folder = folder_of(program);
  std::string path = folder + "/.scrivlet-update-XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    // Copied at once, because building the strings below may change errno.
    const int error = errno;
    const std::string detail =
        "cannot install the update in " + folder + ": " + system_message(error);
    if (error == EACCES || error == EPERM || error == EROFS) {
      return refusal("程序所在文件夹不可写，请通过系统的软件包管理器更新", detail);
    }
    return refusal("无法在程序所在文件夹写入更新包", detail);
  }
  return PackageFile(fd, std::move(path));
}

PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  // Emptied so that the source's destructor neither closes the descriptor nor unlinks the file.
  other.fd_ = -1;
  other.path_.clear();
}

PackageFile::~PackageFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status PackageFile::install_over(const std::string& program) {
  if (fd_ < 0 || path_.empty()) return fail("the package file is gone");
  struct stat old {};
  mode_t mode = 0755;
  // The mask keeps the permission bits and drops setuid, setgid and sticky.
  if (::stat(program.c_str(), &old) == 0) mode = old.st_mode & 0777;
  if (::fchmod(fd_, mode) != 0)
    return fail("cannot set the package's mode: " + system_message(errno));
  // Flushed after its mode is set, so that the program renamed into place is executable also
  // after a power loss.
  if (::fsync(fd_) != 0) return fail("cannot write the package: " + system_message(errno));
  if (::close(fd_) != 0) {
    // Cleared after a failed close too: a second close could hit a descriptor that has since been
    // reused.
    fd_ = -1;
    return fail("cannot write the package: " + system_message(errno));
  }
  fd_ = -1;
  if (::rename(path_.c_str(), program.c_str()) != 0) {
    return fail("cannot replace " + program + ": " + system_message(errno));
  }
  path_.clear();
  // The rename itself is made durable by flushing the folder.
  const int folder = ::open(folder_of(program).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return ok_status();
}

}  // namespace scrivlet::update
