#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "core/common/unique_fd.h"
#include "core/files/bounded_read.h"

namespace scrivlet {

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int write_all_at(int fd, std::string_view content, off_t offset) {
  while (!content.empty()) {
    ssize_t n = ::pwrite(fd, content.data(), content.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
  return 0;
}

mode_t new_file_mode() {
  // The kernel reports the umask in /proc/self/status ("Umask:\t0022"); without it the
  // common default is assumed.
  mode_t mask = 022;
  auto status = read_regular_file("/proc/self/status", 1 << 16);
  if (status) {
    const std::string_view text = *status;
    constexpr std::string_view kField = "\nUmask:";
    if (size_t at = text.find(kField); at != std::string_view::npos) {
      mask = static_cast<mode_t>(std::strtoul(text.data() + at + kField.size(), nullptr, 8) & 0777);
    }
  }
  return 0666 & ~mask;
}

int sync_folder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

int overwrite_in_place(const std::string& path, std::string_view content) {
  // Without blocking on a FIFO, and only into a regular file.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  const auto size = static_cast<off_t>(content.size());
  // Claiming the blocks first (without changing the length) turns a full disk into a failure
  // before any byte of the file changes.
  if (size > 0 && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS && errno != EINVAL) {
    return errno;
  }
  if (int err = write_all_at(fd.get(), content, 0); err != 0) return err;
  if (::ftruncate(fd.get(), size) != 0) return errno;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  if (fd.close() != 0) return errno;
  return 0;
}

}  // namespace scrivlet
