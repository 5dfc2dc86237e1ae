// Reading files that may not be what their name promises: a FIFO that would block the open until
// a writer comes, a device or a /proc file that stat calls empty and that never ends. A file is
// opened without blocking and refused unless it is a regular file, and a read stops at a limit
// counted in bytes actually read, whatever size the file claims.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "core/common/result.h"
#include "core/common/unique_fd.h"

namespace scrivlet {

// The most a note (or a journal entry, or any text the host reads whole) may hold.
inline constexpr std::uint64_t kMaxTextFileBytes = 256ull * 1024 * 1024;

// Why a bounded read failed: the system's error, a file that is not a regular file, or one
// longer than the limit. `message` is the text to show after the command's prefix.
struct ReadError {
  enum class Kind { kSystem, kNotRegular, kTooLarge } kind = Kind::kSystem;
  int error_number = 0;
  std::string message;
};

struct OpenedFile {
  UniqueFd fd;
  struct stat info {};
};

// Opens `path` for reading (following links) without blocking on a FIFO, and keeps it only if
// it is a regular file. The descriptor is left blocking for the reads that follow.
bool open_regular_file(const std::string& path, OpenedFile& out, ReadError& error);

// Appends the rest of the descriptor's content to `out`, failing (kTooLarge) once more than
// `max_bytes` have been read in all.
bool read_bounded(int fd, std::uint64_t max_bytes, std::string& out, ReadError& error);

// Both of the above: the whole content of a regular file of at most `max_bytes`.
Result<std::string> read_regular_file(const std::string& path,
                                      std::uint64_t max_bytes = kMaxTextFileBytes);

// The failure text for a file that is larger than `max_bytes`.
std::string too_large_message(std::uint64_t max_bytes);

}  // namespace scrivlet
