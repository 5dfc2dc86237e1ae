/*
 * Tests the history store directly, without the command layer, on a temporary folder and a clock
 * that stands still until a test moves it. Most checks record versions under a path, advance the
 * clock and read them back newest first through the `History` helpers. The store works on path
 * strings, so a note needs no file on disk unless the test is about restoring or saving. Some
 * tests also look at the folder itself: `contents` holds the stored texts and `notes` the per-note
 * indexes that refer to them.
 */
#include "core/history/history_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/file_commands.h"
#include "core/history/history_commands.h"
#include "core/history/history_failures.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace scrivlet {
namespace {

namespace fs = std::filesystem;

// A store in a temporary folder whose clock the test moves by hand.
struct History {
  // Declared before the store, which is built from `dir` and destroyed ahead of it.
  testing::TempDir dir;
  std::int64_t now = 1'700'000'000'000;
  // The clock captures `this`, so a `History` must stay where it was built: a copy or a moved one
  // would read the time of the old object.
  HistoryStore store{dir / "history", [this] { return now; }};

  std::string note(const std::string& rel) const { return dir / ("notes/" + rel); }

  std::vector<std::string> reasons(const std::string& path) {
    std::vector<std::string> out;
    auto versions = store.list(path);
    EXPECT_TRUE(versions) << versions.error();
    if (versions)
      for (const auto& v : *versions) out.emplace_back(reason_name(v.reason));
    return out;
  }
  // Failures come back as text in angle brackets, so a comparison shows what went wrong instead of
  // stopping at an empty result.
  std::string text(const std::string& path, std::size_t newest_first) {
    auto versions = store.list(path);
    if (!versions || versions->size() <= newest_first) return "<no such version>";
    auto read = store.read(path, (*versions)[newest_first].id);
    return read ? *read : "<" + read.error() + ">";
  }
  std::size_t files_in(const std::string& sub) const {
    std::size_t n = 0;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty range, and the count is 0
    // instead of an exception.
    for (const auto& e : fs::directory_iterator(dir / ("history/" + sub), ec)) {
      (void)e;
      ++n;
    }
    return n;
  }
};

// The versions use `kExternal` because saves one second apart would replace each other and hide
// what is counted here.
TEST(HistoryStore, SameContentIsStoredOnce) {
  History h;
  const std::string a = h.note("a.md"), b = h.note("b.md");
  ASSERT_TRUE(h.store.record(a, "shared words", VersionReason::kExternal));
  ASSERT_TRUE(h.store.record(b, "shared words", VersionReason::kExternal));
  h.now += 1000;
  ASSERT_TRUE(h.store.record(a, "other words", VersionReason::kExternal));
  h.now += 1000;
  ASSERT_TRUE(h.store.record(a, "shared words", VersionReason::kExternal));
  // Four versions in two notes, but only two distinct texts.
  EXPECT_EQ(h.files_in("contents"), 2u);
  EXPECT_EQ(h.reasons(a).size(), 3u);
  EXPECT_EQ(h.text(a, 0), "shared words");
  EXPECT_EQ(h.text(a, 1), "other words");
  EXPECT_EQ(h.text(b, 0), "shared words");
  // The same text as the newest version adds nothing.
  auto again = h.store.record(a, "shared words", VersionReason::kSave);
  ASSERT_TRUE(again);
  // The result tells two things apart: that the call succeeded, and whether it added a version.
  EXPECT_FALSE(*again);
  EXPECT_EQ(h.reasons(a).size(), 3u);
}

TEST(HistoryStore, SavesWithinAMinuteKeepOnlyTheLast) {
  struct Step {
    // Counted from the previous step, not from the start of the case.
    std::int64_t after_ms;
    const char* text;
    VersionReason reason;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> want;  // newest first
  } cases[] = {
      {"typing for under a minute",
       {{0, "a", VersionReason::kSave},
        {20'000, "ab", VersionReason::kSave},
        {30'000, "abc", VersionReason::kSave}},
       {"abc"}},
      {"a minute apart",
       {{0, "a", VersionReason::kSave}, {60'000, "ab", VersionReason::kSave}},
       {"ab", "a"}},
      {"typing on keeps one version per minute",
       {{0, "a", VersionReason::kSave},
        {50'000, "ab", VersionReason::kSave},
        {50'000, "abc", VersionReason::kSave}},
       {"abc", "ab"}},
      {"an outside change in between is kept",
       {{0, "a", VersionReason::kSave},
        {1'000, "disk", VersionReason::kExternal},
        {1'000, "b", VersionReason::kSave},
        {1'000, "bc", VersionReason::kSave}},
       {"bc", "disk", "a"}},
      {"a deletion is marked even with the same text, once",
       {{0, "a", VersionReason::kSave},
        {1'000, "a", VersionReason::kDeleted},
        {1'000, "a", VersionReason::kDeleted}},
       {"a", "a"}},
  };
  // The third case fixes where the minute starts. The saves fall at 0, 50 and 100 seconds. "ab"
  // replaces "a", but "abc" does not replace "ab", although only 50 seconds lie between them: the
  // minute runs from the first save of the run, and 100 seconds is past it. The second case shows
  // that exactly 60 seconds already starts a new version.
  for (const Case& c : cases) {
    History h;
    const std::string path = h.note("n.md");
    for (const Step& s : c.steps) {
      h.now += s.after_ms;
      ASSERT_TRUE(h.store.record(path, s.text, s.reason)) << c.name;
    }
    std::vector<std::string> got;
    for (std::size_t i = 0; i < h.reasons(path).size(); ++i) got.push_back(h.text(path, i));
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// No files exist at these paths; `move` only carries the histories over. Its last argument tells
// whether the path is a folder, whose notes then follow by their path below it.
TEST(HistoryStore, RenameAndMoveTakeTheHistoryAlong) {
  History h;
  const std::string a = h.note("dir/a.md"), b = h.note("dir/sub/b.md");
  ASSERT_TRUE(h.store.record(a, "A1", VersionReason::kExternal));
  ASSERT_TRUE(h.store.record(b, "B1", VersionReason::kExternal));
  // A note renamed in place.
  ASSERT_TRUE(h.store.move(a, h.note("dir/a2.md"), false));
  EXPECT_TRUE(h.reasons(a).empty());
  EXPECT_EQ(h.text(h.note("dir/a2.md"), 0), "A1");
  // A folder moved: every note below it follows; "dirt" next to "dir" does not.
  const std::string neighbour = h.note("dirt/c.md");
  ASSERT_TRUE(h.store.record(neighbour, "C1", VersionReason::kExternal));
  // The new place already has a history (a note deleted there earlier): the two are joined.
  h.now += 5000;
  ASSERT_TRUE(h.store.record(h.note("box/dir/sub/b.md"), "old B", VersionReason::kDeleted));
  ASSERT_TRUE(h.store.move(h.note("dir"), h.note("box/dir"), true));
  EXPECT_EQ(h.text(h.note("box/dir/a2.md"), 0), "A1");
  // Joined histories are ordered by time: "old B" was recorded five seconds after "B1", so it
  // comes first although it was at the target before the move.
  EXPECT_EQ(h.reasons(h.note("box/dir/sub/b.md")),
            (std::vector<std::string>{"deleted", "external"}));
  EXPECT_EQ(h.text(h.note("box/dir/sub/b.md"), 1), "B1");
  EXPECT_TRUE(h.reasons(b).empty());
  EXPECT_EQ(h.text(neighbour, 0), "C1");
}

TEST(HistoryStore, DeletedNotesAreListedAndRestoredWithoutReplacing) {
  History h;
  const std::string gone = h.note("folder/gone.md");
  const std::string back = h.note("folder/back.md");
  const std::string outside = h.dir / "elsewhere/x.md";
  ASSERT_TRUE(h.store.record(gone, "last words", VersionReason::kDeleted));
  h.now += 10;
  ASSERT_TRUE(h.store.record(back, "came back", VersionReason::kDeleted));
  ASSERT_TRUE(h.store.record(outside, "x", VersionReason::kDeleted));
  ASSERT_TRUE(h.store.record(h.note("folder/kept.md"), "kept", VersionReason::kExternal));
  h.dir.file("notes/folder/back.md", "someone made it again");

  auto deleted = h.store.deleted_within(h.note("folder/"));
  ASSERT_TRUE(deleted) << deleted.error();
  // Three notes drop out: back.md has a file again, x.md lies outside the folder, and the newest
  // version of kept.md is no deletion. The trailing slash of the folder makes no difference, as
  // the later call without it shows.
  ASSERT_EQ(deleted->size(), 1u);
  EXPECT_EQ((*deleted)[0].path, gone);
  // "notes/fold" is no folder boundary of "notes/folder".
  EXPECT_TRUE(h.store.deleted_within(h.note("fold"))->empty());

  auto restored = h.store.restore(gone, (*deleted)[0].version.id);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(*restored, gone);
  EXPECT_EQ(testing::slurp(gone), "last words");
  EXPECT_TRUE(h.store.deleted_within(h.note("folder"))->empty());

  // back.md is not listed as deleted, but its history is still there, so its version can be named
  // and the restore is refused only because of the file.
  const std::string id = h.store.list(back)->front().id;
  EXPECT_EQ(h.store.restore(back, id).error(), "已存在同名文件: " + back);
  EXPECT_EQ(testing::slurp(back), "someone made it again");
  // gone.md exists again by now, yet the answer is about the id: the version is looked up before
  // the path is checked.
  EXPECT_EQ(h.store.restore(gone, "nope").error(), "找不到该版本");

  // Missing folders on the way are made.
  fs::remove_all(h.dir / "elsewhere");
  const std::string outside_id = h.store.list(outside)->front().id;
  ASSERT_TRUE(h.store.restore(outside, outside_id));
  EXPECT_EQ(testing::slurp(outside), "x");
}

// Pruning has two limits, age and total size, and one exception to both: the newest version of a
// note stays.
TEST(HistoryStore, PruneDropsOldAndLargeButKeepsEachNewest) {
  History h;
  const std::string big = h.note("big.md"), small = h.note("small.md"), old = h.note("old.md");
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
  ASSERT_TRUE(h.store.record(old, "ancient only version", VersionReason::kExternal));
  ASSERT_TRUE(h.store.record(small, "ancient small", VersionReason::kExternal));
  // Puts the first two records beyond the 30-day limit while those that follow are fresh.
  h.now += 40 * kDay;
  // Random bytes do not compress: each version of "big" holds 400 KB.
  auto noise = [](int seed) {
    std::string s;
    // The same seed gives the same bytes, so the expected texts can be made again below instead of
    // being kept.
    std::uint32_t x = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    for (int i = 0; i < 400 * 1024; ++i) {
      x = x * 1664525u + 1013904223u;
      // Takes the top byte, as the low bits of such a generator repeat after a short period and
      // could be compressed.
      s += static_cast<char>(x >> 24);
    }
    return s;
  };
  for (int i = 0; i < 4; ++i) {
    h.now += 1000;
    ASSERT_TRUE(h.store.record(big, noise(i), VersionReason::kExternal));
  }
  ASSERT_TRUE(h.store.record(small, "recent small 1", VersionReason::kExternal));
  h.now += 1000;
  ASSERT_TRUE(h.store.record(small, "recent small 2", VersionReason::kExternal));
  // 30 days and 1 MB. Two versions of "big" take 819,200 bytes and fit; a third would bring them
  // to 1,228,800, so two of the four have to go.
  ASSERT_TRUE(h.store.set_budget({30, 1}));
  ASSERT_TRUE(h.store.prune());

  // Older than 30 days: gone, except a note's only (newest) version.
  EXPECT_EQ(h.text(old, 0), "ancient only version");
  EXPECT_EQ(h.reasons(small).size(), 2u);
  // Over 1 MB: the oldest versions of the largest history went first.
  ASSERT_EQ(h.reasons(big).size(), 2u);
  EXPECT_EQ(h.text(big, 0), noise(3));
  EXPECT_EQ(h.text(big, 1), noise(2));
  // Contents no version refers to are removed: old, small x2, big x2.
  EXPECT_EQ(h.files_in("contents"), 5u);

  // A budget too small for anything still keeps each note's newest version.
  ASSERT_TRUE(h.store.set_budget({1, 1}));
  // Now even the recent versions are older than the one-day limit, which leaves one version for
  // each of the three notes.
  h.now += 2 * kDay;
  ASSERT_TRUE(h.store.prune());
  EXPECT_EQ(h.text(big, 0), noise(3));
  EXPECT_EQ(h.reasons(big).size(), 1u);
  EXPECT_EQ(h.text(small, 0), "recent small 2");
  EXPECT_EQ(h.files_in("contents"), 3u);
}

TEST(HistoryStore, DamagedFilesAreSkippedNotFatal) {
  History h;
  const std::string good = h.note("good.md"), bad = h.note("bad.md"), half = h.note("half.md");
  // Recorded as deleted, like bad.md, so that the listing below would hold both notes if the index
  // of one were not damaged.
  ASSERT_TRUE(h.store.record(good, "fine", VersionReason::kDeleted));
  ASSERT_TRUE(h.store.record(bad, "soon garbage", VersionReason::kDeleted));
  ASSERT_TRUE(h.store.record(half, "one", VersionReason::kExternal));
  h.now += 1000;
  ASSERT_TRUE(h.store.record(half, "two", VersionReason::kExternal));

  const std::string notes = h.dir / "history/notes";
  std::string bad_index, half_index;
  // The index files are found by the note name in their text, so the test does not depend on how
  // they are named.
  for (const auto& e : fs::directory_iterator(notes)) {
    const std::string text = testing::slurp(e.path());
    if (text.find("bad.md") != std::string::npos) bad_index = e.path();
    if (text.find("half.md") != std::string::npos) half_index = e.path();
  }
  ASSERT_FALSE(bad_index.empty());
  // The temporary stream closes at the end of the statement, so the damage is on disk before the
  // store reads the file.
  std::ofstream(bad_index, std::ios::trunc) << "{\"path\": 12, garbage";
  // One version entry of the wrong shape: the other is still listed.
  std::string half_text = testing::slurp(half_index);
  // Replaces exactly the 19 characters of the first match, so one of the two entries gets an
  // unknown reason and the JSON around it stays valid.
  half_text.replace(half_text.find("\"reason\":\"external\""), 19, "\"reason\":\"whatever\"");
  std::ofstream(half_index, std::ios::trunc) << half_text;

  EXPECT_TRUE(h.store.list(bad)->empty());
  EXPECT_EQ(h.reasons(half).size(), 1u);
  auto deleted = h.store.deleted_within(h.note(""));
  ASSERT_TRUE(deleted) << deleted.error();
  ASSERT_EQ(deleted->size(), 1u);
  EXPECT_EQ((*deleted)[0].path, good);

  // A damaged content fails that one read with a clear reason.
  for (const auto& e : fs::directory_iterator(h.dir / "history/contents"))
    std::ofstream(e.path(), std::ios::trunc) << "not zstd";
  // The index of good.md is intact, so the version is still listed and only reading its text
  // fails.
  auto read = h.store.read(good, h.store.list(good)->front().id);
  EXPECT_EQ(read.error(), "该版本的内容已损坏");
  // A damaged index is started afresh on the next record.
  ASSERT_TRUE(h.store.record(bad, "new life", VersionReason::kExternal));
  EXPECT_EQ(h.text(bad, 0), "new life");
  EXPECT_TRUE(h.store.prune());
}

TEST(HistoryStore, FilesArePrivateToTheUser) {
  History h;
  ASSERT_TRUE(h.store.record(h.note("a.md"), "secret", VersionReason::kExternal));
  // Set before the folder is walked, so that whatever the budget writes is checked for its mode as
  // well.
  ASSERT_TRUE(h.store.set_budget({7, 100}));
  for (const auto& e : fs::recursive_directory_iterator(h.dir / "history")) {
    struct stat st {};
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, e.is_directory() ? 0700u : 0600u) << e.path();
  }
  EXPECT_EQ(h.store.budget().days, 7u);
  EXPECT_EQ(h.store.budget().megabytes, 100u);
}

// A full disk, as a file size limit makes it: a write past the limit fails with EFBIG. The
// index of a note with a long history is larger than the note, so the save fits and the
// history's write does not.
TEST(HistoryStore, FullDiskLeavesHistoryWholeAndSaveDone) {
  // Held by a shared_ptr so that the child can install the store as the one in use while sharing
  // ownership of the whole `History`.
  auto shared = std::make_shared<History>();
  History& h = *shared;
  const std::string path = h.note("long.md");
  // One second apart but external, so none replaces another. With 200 entries, about 41 bytes each
  // are enough to take the index past the 8 KB limit set below.
  for (int i = 0; i < 200; ++i) {
    h.now += 1000;
    ASSERT_TRUE(h.store.record(path, "version " + std::to_string(i), VersionReason::kExternal));
  }
  const auto before = h.store.list(path);
  ASSERT_TRUE(before);
  // The records above only named the path; the save needs a real folder.
  fs::create_directories(h.dir / "notes");

  // Run in a child process because the limit also lowers the hard value, which an ordinary process
  // cannot raise again, and would hit the writes of later tests. SIGXFSZ is ignored since it would
  // by default end the process before the write could return EFBIG.
  const std::string outcome = testing::as_self_in_child([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = 8 * 1024;
    rlimit small{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return "no limit";
    // Points at the store but shares ownership of the whole `History`, so the folder and clock the
    // store depends on live as long as it does.
    use_history_store(std::shared_ptr<HistoryStore>(shared, &shared->store));
    note_history_success();  // whatever earlier tests told, this failure is told anew
    Status saved = write_text(path, "the final text");
    std::vector<std::string> events;
    // The events are counted right after this call, so the failure has to be told before it
    // returns.
    record_saved_note(path, "the final text", [&](std::string_view name, Json payload) {
      events.push_back(std::string(name) + " " + payload["message"].get<std::string>());
    });
    if (!saved) return "save failed: " + saved.error();
    return events.size() == 1 ? events[0] : "events: " + std::to_string(events.size());
  });
  EXPECT_EQ(outcome, "history-failed 版本历史失败: File too large (os error 27)");
  EXPECT_EQ(testing::slurp(path), "the final text");

  auto after = h.store.list(path);
  ASSERT_TRUE(after) << after.error();
  // The failed write must not cost older versions: the count is unchanged and the newest is still
  // the last one recorded before the limit.
  ASSERT_EQ(after->size(), before->size());
  EXPECT_EQ(h.text(path, 0), "version 199");
  // A write that was broken off must leave no temporary file behind.
  for (const auto& e : fs::recursive_directory_iterator(h.dir / "history"))
    EXPECT_EQ(e.path().filename().string().find(".scrivlet-save-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace scrivlet
