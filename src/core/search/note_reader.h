// Reads a note file in pieces of whole lines, so that a note of any size is searched in bounded
// memory. The file is opened without blocking and only a regular file is read (a FIFO or a
// device named like a note is refused at once). What is read is capped by the bytes actually
// read, not by the size the file reports: a file that reads on past that size by more than a
// margin (files under /proc report 0 and can read on without end) is refused as too large, and so
// is a note with a line longer than the line limit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace scrivlet {

struct NoteReadLimits {
  std::size_t chunk_bytes = 256 * 1024;   // read at a time
  std::size_t max_line_bytes = 64 << 20;  // one line held whole at most
  std::size_t growth_bytes = 1 << 20;     // read beyond the size the file reported at open
};

enum class NoteRead {
  kDone,        // read to its end, every piece handed over
  kUnreadable,  // could not be opened or read, or not a regular file
  kTooLarge,    // a line over the limit, or more bytes than the file reported
  kStopped,     // `stop` answered true, or a piece handler answered false
};

// Hands `piece(text, first_line)` the note's lines in order, a piece at a time: `text` is one or
// more whole lines without the line feed after the last one, `first_line` the 1-based number of
// its first line. `stop` is asked before every read. `buffer` is working space, kept between
// calls to spare allocations.
using NotePieceHandler = std::function<bool(std::string_view text, std::size_t first_line)>;
NoteRead read_note_lines(const std::string& path, const NoteReadLimits& limits, std::string& buffer,
                         const std::function<bool()>& stop, const NotePieceHandler& piece);

}  // namespace scrivlet
