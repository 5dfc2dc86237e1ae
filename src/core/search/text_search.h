// Full-text search of a notes folder: walks the tree like the search by name (hidden entries
// left out, folder links followed once), reads the note files on several worker threads, and
// hands the matching notes over in batches as they are found, so the first ones show at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/channel/json.h"
#include "core/common/result.h"
#include "core/search/note_reader.h"
#include "core/search/text_matcher.h"

namespace scrivlet {

// What one search reports to the page at most; the totals still count everything.
inline constexpr std::size_t kMaxReportedLines = 2000;
inline constexpr std::size_t kMaxLinesPerNote = 50;
inline constexpr std::size_t kMaxShownLineBytes = 600;

struct TextSearchTotals {
  std::uint64_t notes_searched = 0;
  std::uint64_t notes_matched = 0;
  std::uint64_t lines_matched = 0;
  std::uint64_t matches = 0;
  std::uint64_t skipped_not_utf8 = 0;  // notes that are not UTF-8: skipped, never shown
  std::uint64_t unreadable = 0;        // notes that could not be opened or read
  // Notes with a line too long to hold, or that read on past the size they reported (such as
  // files under /proc): skipped, never shown.
  std::uint64_t skipped_too_large = 0;
  bool truncated = false;  // some matching lines were counted but not sent
  bool cancelled = false;  // a newer search stopped this one
};

Json to_json(const TextSearchTotals& totals);

struct TextSearchHooks {
  // Receives a JSON array of notes: {path, lines: [{line, text, text_start, ranges}], line_count,
  // match_count}. `line` is 1-based; `ranges` are [begin, end) pairs and `text_start` the offset
  // of `text` within the whole line (long lines are cut around the first match), all counted in
  // UTF-16 code units so that the page can use them directly. Called from worker threads, one
  // call at a time.
  std::function<void(Json notes)> batch;
  // Polled between notes and between the pieces of a note: true stops the search.
  std::function<bool()> stop;
};

// The notes under `root` that match. A root that is not a folder finds nothing.
TextSearchTotals search_text(const std::string& root, const TextMatcher& matcher,
                             const TextSearchHooks& hooks, const NoteReadLimits& limits = {});

// One matching line as sent to the page (see TextSearchHooks::batch).
Json line_json(std::size_t line_no, std::string_view line, const std::vector<ByteRange>& ranges);

}  // namespace scrivlet
