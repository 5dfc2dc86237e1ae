/*
 * Reads a regular file chunk by chunk into the caller's buffer and passes on what ends in a line
 * feed. Bytes after the last line feed move to the front of the buffer, where the next read
 * continues them, so a line split between reads reaches the handler whole. A failure or a limit
 * can end the read after earlier pieces were already handed over.
 */
#include "core/search/note_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/common/unique_fd.h"
#include "core/search/byte_search.h"

namespace scrivlet {

NoteRead read_note_lines(const std::string& path, const NoteReadLimits& limits, std::string& buffer,
                         const std::function<bool()>& stop, const NotePieceHandler& piece) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return NoteRead::kUnreadable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return NoteRead::kUnreadable;
  const std::size_t allowed =
      static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + limits.growth_bytes;
  std::size_t total = 0;  // bytes read so far
  std::size_t held = 0;   // bytes at the front of `buffer` not yet handed over (a partial line)
  std::size_t line = 1;   // the number of the first held line
  bool result = true;
  // For "a\nb\nc" read in one chunk, `bytes` is 3 and `consumed` 4: the handler gets "a\nb", the
  // line number goes from 1 to 3 (one feed inside, one dropped), and "c" moves to the front. The
  // handler's view must not be kept, because the buffer is overwritten after the call.
  auto hand_over = [&](std::size_t bytes, std::size_t consumed) {
    const std::string_view text(buffer.data(), bytes);
    result = piece(text, line);
    line += count_line_feeds(text.data(), text.size()) + (consumed > bytes ? 1 : 0);
    std::memmove(buffer.data(), buffer.data() + consumed, held - consumed);
    held -= consumed;
  };
  for (;;) {
    if (stop && stop()) return NoteRead::kStopped;
    if (buffer.size() < held + limits.chunk_bytes) buffer.resize(held + limits.chunk_bytes);
    const ssize_t n = ::read(fd.get(), buffer.data() + held, limits.chunk_bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return NoteRead::kUnreadable;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    if (total > allowed) return NoteRead::kTooLarge;
    const std::size_t searched_to = held;  // no line feed before this point of the held bytes
    held += static_cast<std::size_t>(n);
    const std::string_view fresh(buffer.data() + searched_to, held - searched_to);
    const std::size_t last_nl = fresh.rfind('\n');
    if (last_nl == std::string_view::npos) {
      if (held > limits.max_line_bytes) return NoteRead::kTooLarge;
      continue;
    }
    const std::size_t end = searched_to + last_nl;
    hand_over(end, end + 1);
    if (!result) return NoteRead::kStopped;
    if (held > limits.max_line_bytes) return NoteRead::kTooLarge;
  }
  // What is left is a last line without a line feed; a file that is empty or ends in a line feed
  // gets no extra empty piece.
  if (held > 0) {
    hand_over(held, held);
    if (!result) return NoteRead::kStopped;
  }
  return NoteRead::kDone;
}

}  // namespace scrivlet
