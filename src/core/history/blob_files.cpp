/*
 * Files are named by the hash of the uncompressed text, so get_blob can decompress a file, hash
 * the result and compare it with the name. put_blob skips the write when a non-empty regular file
 * already has that name. remove_blobs_except works from the list blob_sizes makes, so files with
 * other names stay untouched.
 */
#include "core/history/blob_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "core/files/bounded_read.h"
#include "core/history/blob_codec.h"
#include "core/history/content_hash.h"
#include "core/history/private_files.h"

namespace scrivlet {
namespace {

constexpr std::string_view kSuffix = ".zst";
constexpr std::size_t kHashHexDigits = 64;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

std::string blob_name(const std::string& hash) { return hash + std::string(kSuffix); }

}  // namespace

// `hash` must be content_hash of `content`: it is not checked here, and get_blob would refuse the
// text later.
Status put_blob(const std::string& folder, const std::string& hash, std::string_view content) {
  struct stat st {};
  const std::string file = folder + "/" + blob_name(hash);
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    return ok_status();
  }
  return replace_private_file(folder, blob_name(hash), compress_content(content));
}

Result<std::string> get_blob(const std::string& folder, const std::string& hash) {
  auto frame = read_regular_file(folder + "/" + blob_name(hash), kMaxTextFileBytes);
  if (!frame) return fail(frame.error());
  // The limit applies again to the decompressed text, because a small frame can expand to a very
  // large one.
  auto text = decompress_content(*frame, kMaxTextFileBytes);
  if (!text) return fail(text.error());
  if (content_hash(*text) != hash) return fail("stored content does not match its hash");
  return text;
}

std::map<std::string, std::uint64_t> blob_sizes(const std::string& folder) {
  std::map<std::string, std::uint64_t> sizes;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return sizes;
  while (const dirent* e = ::readdir(dir.get())) {
    std::string_view name(e->d_name);
    if (!name.ends_with(kSuffix)) continue;
    std::string_view hash = name.substr(0, name.size() - kSuffix.size());
    if (!is_hex_name(hash, kHashHexDigits)) continue;
    struct stat st {};
    // An entry that has vanished since readdir is skipped.
    if (::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    sizes[std::string(hash)] = static_cast<std::uint64_t>(st.st_size);
  }
  return sizes;
}

// `keep` must cover each history still in use; an empty set removes all stored contents.
void remove_blobs_except(const std::string& folder, const std::set<std::string>& keep) {
  for (const auto& [hash, size] : blob_sizes(folder)) {
    if (!keep.contains(hash)) ::unlink((folder + "/" + blob_name(hash)).c_str());
  }
}

}  // namespace scrivlet
