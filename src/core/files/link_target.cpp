/*
 * Resolves a chain of symbolic links by rewriting the path text, one link per pass.
 */
#include "core/files/link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "core/common/system_error.h"
#include "core/files/file_io.h"

namespace scrivlet {

Result<std::string> follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // An lstat error also ends the walk as a success, so a dangling link yields its missing
    // target.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return fail(system_message(errno));
    std::string target(buf, static_cast<size_t>(n));
    // A link "/a/b" holding "c" becomes "/a/c".
    path = target.front() == '/' ? target : directory_of(path) + "/" + target;
  }
  // Forty links in a row end here even without a cycle.
  return fail(system_message(ELOOP));
}

}  // namespace scrivlet
