#include "core/files/save_temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace scrivlet {
namespace {

constexpr size_t kRandomPartLength = 6;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

bool is_save_temp_name(std::string_view name) {
  return name.size() == kSaveTempPrefix.size() + kRandomPartLength &&
         name.substr(0, kSaveTempPrefix.size()) == kSaveTempPrefix;
}

int create_save_temp(const std::string& folder, SaveTemp& temp) {
  // A cleaner may remove a file in the instant between its creation and its lock; the file
  // then has no name left, and another is made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = folder + "/" + std::string(kSaveTempPrefix) + "XXXXXX";
    UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
    if (!fd) return errno;
    while (::flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return errno;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (st.st_nlink == 0) continue;
    temp.fd = std::move(fd);
    temp.path = std::move(path);
    return 0;
  }
  return EAGAIN;
}

void remove_stale_save_temps(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const int dir_fd = ::dirfd(dir.get());
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir.get())) {
    if (!is_save_temp_name(e->d_name)) continue;
    struct stat named {};
    if (::fstatat(dir_fd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(named.st_mode) || named.st_uid != me) continue;
    UniqueFd fd(::openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
    // Remove it only if the name still leads to the file now locked.
    struct stat held {
    }, now{};
    if (::fstat(fd.get(), &held) != 0) continue;
    if (::fstatat(dir_fd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (held.st_dev != now.st_dev || held.st_ino != now.st_ino) continue;
    ::unlinkat(dir_fd, e->d_name, 0);
  }
}

}  // namespace scrivlet
