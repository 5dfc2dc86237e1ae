/*
 * Lists the note files under a root up front, then lets up to 16 threads, the caller's among them,
 * take them one by one from a shared counter. Each worker matches a note piece by piece, turns its
 * matching lines into JSON and passes the finished note to a shared batcher, which sends under a
 * lock. Counts are kept per worker and added up only after the threads are joined. A stop seen by
 * one worker is latched in a shared flag that ends the others too.
 */
#include "core/search/text_search.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "core/files/file_commands.h"
#include "core/files/text_encoding.h"
#include "core/search/note_reader.h"
#include "core/search/utf8_scan.h"

namespace scrivlet {
namespace {

using Clock = std::chrono::steady_clock;
// How far below normal priority the search workers run.
constexpr int kWorkerNice = 10;
// A batch goes out when this long has passed since the last one (the first match goes at once).
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

// Working space above this is given back after the note that needed it.
constexpr std::size_t kKeptBuffer = 4 << 20;

struct NoteFile {
  std::string path;
  bool operator<(const NoteFile& other) const { return path < other.path; }
};

bool is_folder(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 && S_ISDIR(st->st_mode);
}

// The note files under root, sorted by path; hidden entries are left out and a folder reached
// twice through links is walked once.
std::vector<NoteFile> note_files(const std::string& root, const std::function<bool()>& stop) {
  std::vector<NoteFile> files;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    if (stop && stop()) break;
    std::string folder = std::move(stack.back());
    stack.pop_back();
    struct stat st {};
    // stat follows links, so device and inode identify the real folder however it was reached.
    // This also ends link cycles, which would otherwise keep the walk going.
    if (!is_folder(folder, &st) || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    DIR* raw = opendir(folder.c_str());
    if (raw == nullptr) continue;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(raw, &closedir);
    while (const dirent* e = readdir(dir.get())) {
      std::string_view name = e->d_name;
      // Skipping leading dots also drops "." and ".."; following ".." would climb out of the root.
      if (name.empty() || name.front() == '.') continue;
      std::string path = join_path(folder, name);
      struct stat sub {};
      // The entry type settles most cases without a stat. Only links, and file systems that report
      // no type, need the extra call.
      const bool folder_entry =
          e->d_type == DT_DIR ||
          ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && is_folder(path, &sub));
      if (folder_entry) {
        stack.push_back(std::move(path));
      } else if (has_note_extension(name)) {
        files.push_back({std::move(path)});
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Collects the notes the workers find and hands them on in batches.
class Batches {
 public:
  explicit Batches(const std::function<void(Json)>& send) : send_(send) {}

  // There is no timer: a note added 10 ms after a batch waits for the first add at least 40 ms
  // after that batch, or for finish().
  void add(Json note) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.push_back(std::move(note));
    const auto now = Clock::now();
    if (first_ || now - last_ >= kBatchInterval) flush_locked(now);
  }

  void finish() {
    std::lock_guard<std::mutex> guard(lock_);
    flush_locked(Clock::now());
  }

 private:
  void flush_locked(Clock::time_point now) {
    if (pending_.empty()) return;
    first_ = false;
    last_ = now;
    // Sent with the lock held, which keeps calls one at a time; a slow receiver therefore holds up
    // every worker that has a note to add.
    if (send_) send_(std::exchange(pending_, Json::array()));
    pending_ = Json::array();
  }

  const std::function<void(Json)>& send_;
  std::mutex lock_;
  Json pending_ = Json::array();
  bool first_ = true;
  Clock::time_point last_ = Clock::now();
};

// Holds references into the frame of search_text, which joins the workers before these objects go
// away.
struct Shared {
  const TextMatcher& matcher;
  const TextSearchHooks& hooks;
  const std::vector<NoteFile>& files;
  const NoteReadLimits& limits;
  Batches& batches;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> reported_lines{0};
  std::atomic<bool> stopped{false};
};

// True once this search is to stop: a newer search has started, or a worker saw that.
bool should_stop(Shared& shared) {
  // The latched flag is tried first, which spares the hook call. Relaxed order is enough because
  // no other data is published through it.
  if (shared.stopped.load(std::memory_order_relaxed)) return true;
  if (shared.hooks.stop && shared.hooks.stop()) {
    shared.stopped = true;
    return true;
  }
  return false;
}

void work(Shared& shared, TextSearchTotals& totals) {
  std::string buffer, scratch;
  const CodePointSet* watch = shared.matcher.scan_watch();
  const std::function<bool()> stop = [&] { return should_stop(shared); };
  for (;;) {
    if (should_stop(shared)) return;
    // Each index goes to exactly one worker. The counter may run past the end, once per worker,
    // which is how each learns that no notes are left.
    const std::size_t index = shared.next.fetch_add(1);
    if (index >= shared.files.size()) return;
    const NoteFile& file = shared.files[index];
    Json lines = Json::array();
    std::uint64_t line_count = 0, match_count = 0;
    bool utf8 = true;
    const NoteRead read = read_note_lines(
        file.path, shared.limits, buffer, stop, [&](std::string_view text, std::size_t first) {
          const Utf8Scan scan = scan_utf8(text, watch);
          if (!scan.valid) {
            utf8 = false;
            return false;
          }
          shared.matcher.for_each_matching_line(
              text, scan.watched, scratch,
              [&](std::size_t line_no, std::string_view line,
                  const std::vector<ByteRange>& ranges) {
                ++line_count;
                match_count += ranges.size();
                // The order of the two tests matters: a line over the note's own cap must not use
                // up the budget shared by all notes. fetch_add returns the old value, so 0 to 1999
                // pass and the 2001st claim is refused.
                if (lines.size() >= kMaxLinesPerNote ||
                    shared.reported_lines.fetch_add(1) >= kMaxReportedLines) {
                  totals.truncated = true;
                  return;
                }
                lines.push_back(line_json(first + line_no - 1, line, ranges));
              },
              stop);
          return !should_stop(shared);
        });
    // Swapping with an empty string releases the memory, which clear() would keep.
    if (buffer.size() > kKeptBuffer) std::string().swap(buffer);
    if (scratch.size() > kKeptBuffer) std::string().swap(scratch);
    if (read == NoteRead::kUnreadable) {
      ++totals.unreadable;
      continue;
    }
    ++totals.notes_searched;
    // Tested before the read result, so a note given up over bad UTF-8 costs only itself and
    // cannot end the worker as a stop does.
    if (!utf8) {
      ++totals.skipped_not_utf8;
      continue;
    }
    if (read == NoteRead::kTooLarge) {
      ++totals.skipped_too_large;
      continue;
    }
    // A note cut short by a stop is not reported: its lines may be incomplete.
    if (read == NoteRead::kStopped) return;
    if (line_count == 0) continue;
    ++totals.notes_matched;
    totals.lines_matched += line_count;
    totals.matches += match_count;
    // The shared line budget was spent before this note: it counts in the totals but is not sent.
    if (lines.empty()) continue;
    Json note = Json::object();
    note["path"] = utf8_lossy(file.path);
    note["lines"] = std::move(lines);
    note["line_count"] = line_count;
    note["match_count"] = match_count;
    shared.batches.add(std::move(note));
  }
}

// The offset in `line` of a code point start at or before `at`.
std::size_t char_start_at_or_before(std::string_view line, std::size_t at) {
  while (at > 0 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
  // An offset at or past the end skips the loop, which would read beyond the line, and is clamped
  // to its length.
  return std::min(at, line.size());
}

}  // namespace

Json to_json(const TextSearchTotals& t) {
  Json j = Json::object();
  j["notes_searched"] = t.notes_searched;
  j["notes_matched"] = t.notes_matched;
  j["lines_matched"] = t.lines_matched;
  j["matches"] = t.matches;
  j["skipped_not_utf8"] = t.skipped_not_utf8;
  j["unreadable"] = t.unreadable;
  j["skipped_too_large"] = t.skipped_too_large;
  j["truncated"] = t.truncated;
  j["cancelled"] = t.cancelled;
  return j;
}

Json line_json(std::size_t line_no, std::string_view line, const std::vector<ByteRange>& ranges) {
  // A long line is cut to a window that starts a little before its first match.
  std::size_t from = 0, to = line.size();
  if (line.size() > kMaxShownLineBytes) {
    // `ranges` must not be empty for a long line. In a 2000-byte ASCII line with its first match
    // at 500, the window is bytes 420 to 1020; with the match at 50 it is 0 to 600.
    from = char_start_at_or_before(line, ranges.front().begin > 80 ? ranges.front().begin - 80 : 0);
    to = char_start_at_or_before(line, std::min(line.size(), from + kMaxShownLineBytes));
  }
  Json out = Json::object();
  out["line"] = line_no;
  out["text"] = std::string(line.substr(from, to - from));
  out["text_start"] = utf16_length(line.substr(0, from));
  Json spans = Json::array();
  std::size_t done_bytes = 0, done_units = 0;  // UTF-16 units of line[0, done_bytes)
  // Counts on from the previous offset instead of from the line start, so offsets must never
  // decrease; sorted, non-overlapping ranges ensure that. In "é a" the match "a" is bytes [3, 4)
  // but units [2, 3), as "é" takes two bytes and one unit.
  auto units_at = [&](std::size_t at) {
    done_units += utf16_length(line.substr(done_bytes, at - done_bytes));
    done_bytes = at;
    return done_units;
  };
  // Matches beyond the window are listed too, and offsets count from the start of the whole line,
  // not of the cut text.
  for (const ByteRange& r : ranges) {
    const std::size_t begin = units_at(r.begin);
    const std::size_t end = units_at(r.end);
    spans.push_back(Json::array({begin, end}));
  }
  out["ranges"] = std::move(spans);
  return out;
}

TextSearchTotals search_text(const std::string& root, const TextMatcher& matcher,
                             const TextSearchHooks& hooks, const NoteReadLimits& limits) {
  TextSearchTotals totals;
  // c_str() would end at the NUL and a different folder would be walked.
  if (root.find('\0') != std::string::npos) return totals;
  const std::vector<NoteFile> files = note_files(root, hooks.stop);
  Batches batches(hooks.batch);
  Shared shared{matcher, hooks, files, limits, batches};
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  // With 8 cores and 3 files this gives 3 workers; with no files, one that returns at once.
  const std::size_t count =
      std::min<std::size_t>({cores, 16, std::max<std::size_t>(1, files.size())});
  // Sized before any thread starts, so the references handed to workers stay valid. Each slot has
  // a single writer and needs no lock.
  std::vector<TextSearchTotals> partial(count);
  {
    // The jthread destructors join at the end of this block, so the code after it sees finished
    // counts and no further add().
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < count; ++i)
      workers.emplace_back([&, i] { work(shared, partial[i]); });
    work(shared, partial[0]);
  }
  batches.finish();
  for (const TextSearchTotals& p : partial) {
    totals.notes_searched += p.notes_searched;
    totals.notes_matched += p.notes_matched;
    totals.lines_matched += p.lines_matched;
    totals.matches += p.matches;
    totals.skipped_not_utf8 += p.skipped_not_utf8;
    totals.unreadable += p.unreadable;
    totals.skipped_too_large += p.skipped_too_large;
    totals.truncated = totals.truncated || p.truncated;
  }
  // The hook is asked once more to catch a stop that came after the last worker's check.
  totals.cancelled = shared.stopped.load() || (hooks.stop && hooks.stop());
  return totals;
}

}  // namespace scrivlet
