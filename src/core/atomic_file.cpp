#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/system_error.h"

namespace scrivlet {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that a failing close (delayed write errors) can be reported.
  int close() {
    int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows a chain of symbolic links to the file they finally name (which may not exist yet).
Result<std::string> follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return fail(system_message(errno));
    std::string target(buf, static_cast<size_t>(n));
    path = target.front() == '/' ? target : directory_of(path) + "/" + target;
  }
  return fail(system_message(ELOOP));
}

Status write_all(int fd, std::string_view content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_message(errno));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ok_status();
}

// Plain truncate-and-write, for a writable file in a folder where no temporary file can be made.
Status write_in_place(const std::string& path, std::string_view content) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0) return fail(system_message(errno));
  Status w = write_all(fd.get(), content);
  if (!w) return w;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail(system_message(errno));
  if (fd.close() != 0) return fail(system_message(errno));
  return ok_status();
}

}  // namespace

Status replace_file_contents(const std::string& requested, std::string_view content) {
  auto target = follow_links(requested);
  if (!target) return fail(target.error());
  const std::string& path = *target;

  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return fail(system_message(EISDIR));

  const std::string dir = directory_of(path);
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    int err = errno;
    // A read-only folder holding a writable note: saving in place beats refusing to save.
    if (exists && (err == EACCES || err == EPERM) && ::access(path.c_str(), W_OK) == 0) {
      return write_in_place(path, content);
    }
    return fail(system_message(err));
  }

  auto abandon = [&](int err) {
    ::unlink(temp.c_str());
    return fail(system_message(err));
  };

  mode_t mode = 0;
  if (exists) {
    mode = old.st_mode & 07777;
    // Best effort: keep the owner when we may (running as another user we cannot).
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) { /* keep ours */
    }
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) return abandon(errno);

  Status w = write_all(fd.get(), content);
  if (!w) {
    ::unlink(temp.c_str());
    return w;
  }
  if (::fsync(fd.get()) != 0) return abandon(errno);
  if (fd.close() != 0) return abandon(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);

  // Make the rename itself durable.
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return ok_status();
}

}  // namespace scrivlet
