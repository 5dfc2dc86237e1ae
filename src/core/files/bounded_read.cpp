#include "core/files/bounded_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "core/common/system_error.h"

namespace scrivlet {
namespace {

ReadError system_error(int err) { return {ReadError::Kind::kSystem, err, system_message(err)}; }

}  // namespace

std::string too_large_message(std::uint64_t max_bytes) {
  return "file is larger than " + std::to_string(max_bytes / (1024 * 1024)) + " MB";
}

bool open_regular_file(const std::string& path, OpenedFile& out, ReadError& error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    error = system_error(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = system_error(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = system_error(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = {ReadError::Kind::kNotRegular, 0, "not a regular file"};
    return false;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = system_error(errno);
    return false;
  }
  out.fd = std::move(fd);
  out.info = info;
  return true;
}

bool read_bounded(int fd, std::uint64_t max_bytes, std::string& out, ReadError& error) {
  std::array<char, 1 << 16> buf{};
  std::uint64_t total = 0;
  for (;;) {
    // Whole buffers: some files of the system (/proc/self/pagemap) refuse reads of other sizes.
    // What is kept never passes the limit; the buffer is all that is read beyond it.
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = system_error(errno);
      return false;
    }
    if (n == 0) return true;
    total += static_cast<std::uint64_t>(n);
    if (total > max_bytes) {
      error = {ReadError::Kind::kTooLarge, EFBIG, too_large_message(max_bytes)};
      return false;
    }
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
}

Result<std::string> read_regular_file(const std::string& path, std::uint64_t max_bytes) {
  OpenedFile file;
  ReadError error;
  if (!open_regular_file(path, file, error)) return fail(error.message);
  std::string bytes;
  // The size the file claims, where believable, spares the copies of a growing buffer.
  const auto claimed = static_cast<std::uint64_t>(std::max<off_t>(file.info.st_size, 0));
  if (claimed <= max_bytes) bytes.reserve(static_cast<std::size_t>(claimed));
  if (!read_bounded(file.fd.get(), max_bytes, bytes, error)) return fail(error.message);
  return bytes;
}

}  // namespace scrivlet
