// Runs a piece of a test as an unprivileged user, so that permission cases mean the same when
// the suite runs as root (as in CI) as when a developer runs it. As root, a child process
// drops to the user "nobody"; otherwise the child keeps the developer's own (unprivileged)
// user. The child's answer comes back as text through a pipe.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace scrivlet::testing {

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

inline bool running_as_root() { return ::geteuid() == 0; }

// The user the child runs as.
inline uid_t unprivileged_uid() { return running_as_root() ? kNobodyUid : ::geteuid(); }
inline gid_t unprivileged_gid() { return running_as_root() ? kNobodyGid : ::getegid(); }

// Hands a file or folder to the unprivileged user (a no-op when not root).
inline void give_to_unprivileged(const std::string& path) {
  if (running_as_root() && ::chown(path.c_str(), kNobodyUid, kNobodyGid) != 0) {
    throw std::runtime_error("chown failed: " + path);
  }
}

// Runs `body` in a child process (as the unprivileged user when `drop` is set) and answers what
// it returned, or "child failed: ..." when the child could not drop its privileges or died.
inline std::string run_in_child(bool drop, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "child failed: pipe";
  pid_t pid = ::fork();
  if (pid < 0) return "child failed: fork";
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer;
    if (drop && running_as_root() &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNobodyGid, kNobodyGid, kNobodyGid) != 0 ||
         ::setresuid(kNobodyUid, kNobodyUid, kNobodyUid) != 0)) {
      answer = "child failed: could not drop to nobody";
    } else {
      answer = body();
    }
    const char* p = answer.data();
    size_t left = answer.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: exit status";
  return answer;
}

inline std::string as_unprivileged(const std::function<std::string()>& body) {
  return run_in_child(true, body);
}

// The same user as the test, in a child process (for changes that must not touch the test
// process itself, such as entering new namespaces).
inline std::string as_self_in_child(const std::function<std::string()>& body) {
  return run_in_child(false, body);
}

}  // namespace scrivlet::testing
