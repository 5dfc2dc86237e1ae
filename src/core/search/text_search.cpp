#include "core/search/text_search.h"

#include <dirent.h>
#include <fcntl.h>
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
#include "core/search/utf8_scan.h"
#include "core/files/text_encoding.h"
#include "core/common/unique_fd.h"

namespace scrivlet {
namespace {

using Clock = std::chrono::steady_clock;
// How far below normal priority the search workers run.
constexpr int kWorkerNice = 10;
// A batch goes out when this long has passed since the last one (the first match goes at once).
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

// Large enough for most notes in one read.
constexpr std::size_t kFirstRead = 256 * 1024;

struct NoteFile {
  std::string path;
  bool regular;  // known from the folder listing to be a regular file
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
    if (!is_folder(folder, &st) || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    DIR* raw = opendir(folder.c_str());
    if (raw == nullptr) continue;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(raw, &closedir);
    while (const dirent* e = readdir(dir.get())) {
      std::string_view name = e->d_name;
      if (name.empty() || name.front() == '.') continue;
      std::string path = join_path(folder, name);
      struct stat sub {};
      const bool folder_entry =
          e->d_type == DT_DIR ||
          ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && is_folder(path, &sub));
      if (folder_entry) {
        stack.push_back(std::move(path));
      } else if (has_note_extension(name)) {
        files.push_back({std::move(path), e->d_type == DT_REG});
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

enum class ReadOutcome { kRead, kUnreadable };

// Reads the whole file into `buffer` (grown as needed, never shrunk); `size` is its length.
// A regular file answers a short read only at its end, so a small note costs one read; other
// kinds of file (a FIFO named like a note) are refused without waiting on them.
ReadOutcome read_whole(const NoteFile& note, std::string& buffer, std::size_t& size) {
  UniqueFd fd(::open(note.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return ReadOutcome::kUnreadable;
  if (!note.regular) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadOutcome::kUnreadable;
  }
  if (buffer.size() < kFirstRead) buffer.resize(kFirstRead);
  size = 0;
  for (;;) {
    if (size == buffer.size()) buffer.resize(buffer.size() * 2);
    const std::size_t want = buffer.size() - size;
    const ssize_t n = ::read(fd.get(), buffer.data() + size, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadOutcome::kUnreadable;
    }
    size += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < want) break;
  }
  return ReadOutcome::kRead;
}

// Collects the notes the workers find and hands them on in batches.
class Batches {
 public:
  explicit Batches(const std::function<void(Json)>& send) : send_(send) {}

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
    if (send_) send_(std::exchange(pending_, Json::array()));
    pending_ = Json::array();
  }

  const std::function<void(Json)>& send_;
  std::mutex lock_;
  Json pending_ = Json::array();
  bool first_ = true;
  Clock::time_point last_ = Clock::now();
};

struct Shared {
  const TextMatcher& matcher;
  const TextSearchHooks& hooks;
  const std::vector<NoteFile>& files;
  Batches& batches;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> reported_lines{0};
  std::atomic<bool> stopped{false};
};

void work(Shared& shared, TextSearchTotals& totals) {
  std::string buffer, scratch;
  const CodePointSet* watch = shared.matcher.fold_watch();
  for (;;) {
    if (shared.stopped.load(std::memory_order_relaxed)) return;
    if (shared.hooks.stop && shared.hooks.stop()) {
      shared.stopped = true;
      return;
    }
    const std::size_t index = shared.next.fetch_add(1);
    if (index >= shared.files.size()) return;
    const NoteFile& file = shared.files[index];
    std::size_t size = 0;
    if (read_whole(file, buffer, size) != ReadOutcome::kRead) {
      ++totals.unreadable;
      continue;
    }
    const std::string_view text(buffer.data(), size);
    ++totals.notes_searched;
    const Utf8Scan scan = scan_utf8(text, watch);
    if (!scan.valid) {
      ++totals.skipped_not_utf8;
      continue;
    }
    Json lines = Json::array();
    std::uint64_t line_count = 0, match_count = 0;
    shared.matcher.for_each_matching_line(
        text, scan.watched, scratch,
        [&](std::size_t line_no, std::string_view line, const std::vector<ByteRange>& ranges) {
          ++line_count;
          match_count += ranges.size();
          if (lines.size() >= kMaxLinesPerNote ||
              shared.reported_lines.fetch_add(1) >= kMaxReportedLines) {
            totals.truncated = true;
            return;
          }
          lines.push_back(line_json(line_no, line, ranges));
        });
    if (line_count == 0) continue;
    ++totals.notes_matched;
    totals.lines_matched += line_count;
    totals.matches += match_count;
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
  j["truncated"] = t.truncated;
  j["cancelled"] = t.cancelled;
  return j;
}

Json line_json(std::size_t line_no, std::string_view line, const std::vector<ByteRange>& ranges) {
  // A long line is cut to a window that starts a little before its first match.
  std::size_t from = 0, to = line.size();
  if (line.size() > kMaxShownLineBytes) {
    from = char_start_at_or_before(line, ranges.front().begin > 80 ? ranges.front().begin - 80 : 0);
    to = char_start_at_or_before(line, std::min(line.size(), from + kMaxShownLineBytes));
  }
  Json out = Json::object();
  out["line"] = line_no;
  out["text"] = std::string(line.substr(from, to - from));
  out["text_start"] = utf16_length(line.substr(0, from));
  Json spans = Json::array();
  std::size_t done_bytes = 0, done_units = 0;  // UTF-16 units of line[0, done_bytes)
  auto units_at = [&](std::size_t at) {
    done_units += utf16_length(line.substr(done_bytes, at - done_bytes));
    done_bytes = at;
    return done_units;
  };
  for (const ByteRange& r : ranges) {
    const std::size_t begin = units_at(r.begin);
    const std::size_t end = units_at(r.end);
    spans.push_back(Json::array({begin, end}));
  }
  out["ranges"] = std::move(spans);
  return out;
}

TextSearchTotals search_text(const std::string& root, const TextMatcher& matcher,
                             const TextSearchHooks& hooks) {
  TextSearchTotals totals;
  if (root.find('\0') != std::string::npos) return totals;
  const std::vector<NoteFile> files = note_files(root, hooks.stop);
  Batches batches(hooks.batch);
  Shared shared{matcher, hooks, files, batches};
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t count =
      std::min<std::size_t>({cores, 16, std::max<std::size_t>(1, files.size())});
  std::vector<TextSearchTotals> partial(count);
  {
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
    totals.truncated = totals.truncated || p.truncated;
  }
  totals.cancelled = shared.stopped.load() || (hooks.stop && hooks.stop());
  return totals;
}

}  // namespace scrivlet
