// The notes that go with an entry about to be moved to the trash: the entry itself when it is a
// note, or every note below it when it is a folder. Only regular files with a note extension and
// valid UTF-8 text are taken, each and all together bounded in size, so that trashing a huge
// folder cannot fill the history or hold up the file commands for long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scrivlet {

struct NoteText {
  std::string path;
  std::string text;
};

inline constexpr std::uint64_t kMaxTrashedNoteBytes = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxTrashedTotalBytes = 256ull * 1024 * 1024;
inline constexpr std::size_t kMaxTrashedNotes = 10000;

std::vector<NoteText> notes_to_trash(const std::string& path);

}  // namespace scrivlet
