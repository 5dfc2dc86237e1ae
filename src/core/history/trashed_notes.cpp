/*
 * Walks a file or a folder tree and collects the text of its notes in memory. entry and folder
 * call each other to descend, and note takes a file's text if it fits the bounds. What cannot be
 * opened, read or decoded is left out without an error, so the result is what could be gathered.
 */
#include "core/history/trashed_notes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "core/files/bounded_read.h"
#include "core/files/file_commands.h"
#include "core/files/text_encoding.h"

namespace scrivlet {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

class Gatherer {
 public:
  void entry(const std::string& path, bool top) {
    if (full()) return;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;  // symbolic links are not followed
    if (S_ISDIR(st.st_mode)) {
      folder(path);
    } else if (S_ISREG(st.st_mode)) {
      const std::string name = path.substr(path.rfind('/') + 1);
      // Below the top, folder has already checked the extension.
      if (!top || has_note_extension(name)) note(path, static_cast<std::uint64_t>(st.st_size));
    }
  }

  std::vector<NoteText> take() { return std::move(notes_); }

 private:
  bool full() const { return notes_.size() >= kMaxTrashedNotes || total_ >= kMaxTrashedTotalBytes; }

  void folder(const std::string& path) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir.get())) {
      const std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      names.emplace_back(name);
    }
    // Closed before descending, so that a deep tree does not hold one open directory per level.
    dir.reset();
    // readdir promises no order; sorting makes the choice of notes repeatable when a bound is
    // reached.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string child = join_path(path, name);
      struct stat st {};
      if (::lstat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode) || has_note_extension(name)) entry(child, false);
    }
  }

  void note(const std::string& path, std::uint64_t size) {
    // Passes over this note alone: with 250 MiB held, a 10 MiB note is left out, yet a 5 MiB one
    // after it still fits.
    if (size > kMaxTrashedNoteBytes || total_ + size > kMaxTrashedTotalBytes) return;
    auto text = read_regular_file(path, kMaxTrashedNoteBytes);
    if (!text || !is_valid_utf8(*text)) return;
    total_ += text->size();
    notes_.push_back({path, std::move(text).value()});
  }

  std::vector<NoteText> notes_;
  std::uint64_t total_ = 0;
};

}  // namespace

std::vector<NoteText> notes_to_trash(const std::string& path) {
  Gatherer gatherer;
  gatherer.entry(path, true);
  return gatherer.take();
}

}  // namespace scrivlet
