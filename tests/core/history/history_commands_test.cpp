/*
 * Runs the history commands through `handle_host_command` and checks their answers, error texts
 * and events. `call` hands over a command with a callback and blocks until that callback has
 * stored an answer; `ok_value` adds the check that the command succeeded. A save is answered
 * before its history is written, so the tests look at the history through a later command or by
 * polling. The store in use is shared by the whole process, which is why the fixture installs one
 * of its own with a movable clock and puts the previous one back.
 */
#include "core/history/history_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/channel/command_handler.h"
#include "core/history/history_failures.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

namespace fs = std::filesystem;

// The sink may run on another thread than the test, so `seen` is touched only while `lock` is
// held.
struct Events {
  std::mutex lock;
  std::vector<std::string> seen;  // "name message"
};

// Runs one command through the handler and waits for its answer.
CommandAnswer call(std::string_view name, const Json& args,
                   const std::shared_ptr<Events>& events = nullptr) {
  // Owned by both this function and the callback: if the wait below runs out and `call` returns, a
  // late answer still has a live place to go.
  struct Box {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<CommandAnswer> answer;
  };
  auto box = std::make_shared<Box>();
  EventSink sink;
  if (events) {
    sink = [events](std::string_view event, Json payload) {
      std::lock_guard guard(events->lock);
      events->seen.push_back(std::string(event) + " " + payload.value("message", ""));
    };
  }
  const bool known = handle_host_command(
      name, args,
      [box](CommandAnswer a) {
        std::lock_guard guard(box->lock);
        box->answer = std::move(a);
        box->changed.notify_all();
      },
      sink);
  EXPECT_TRUE(known) << name;
  std::unique_lock guard(box->lock);
  // The predicate also covers an answer that came before the wait began. The 60 seconds only keep
  // a hang from lasting forever.
  box->changed.wait_for(guard, std::chrono::seconds(60), [&] { return box->answer.has_value(); });
  EXPECT_TRUE(box->answer) << name << " did not answer";
  // A missing answer becomes a refused one, so the test goes on and fails in its own checks
  // instead of reading an empty optional.
  return box->answer.value_or(CommandAnswer{false, Json("no answer")});
}

// A refusal marks the test as failed but does not stop it; the error value is then returned in
// place of the result.
Json ok_value(std::string_view name, const Json& args) {
  CommandAnswer answer = call(name, args);
  EXPECT_TRUE(answer.ok) << name << ": " << answer.value.dump();
  return answer.value;
}

// The commands use a store of the test's own, with a clock the test moves.
class HistoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure is told once until a success is noted, so one told in an earlier test would
    // otherwise silence the event expected here.
    note_history_success();
    previous_ = history_store();
    use_history_store(
        std::make_shared<HistoryStore>(dir_ / "history", [now = now_] { return now->load(); }));
  }
  // Runs before `dir_` is destroyed, so later commands no longer get a store whose folder is gone.
  void TearDown() override { use_history_store(previous_); }

  std::vector<std::string> reasons(const std::string& path) {
    std::vector<std::string> out;
    for (const Json& v : ok_value("history_list", {{"path", path}}))
      out.push_back(v["reason"].get<std::string>());
    return out;
  }
  // Lists come newest first, so entry 0 is the latest version. An empty history gives a marker
  // that shows up in the failed comparison.
  std::string newest_text(const std::string& path) {
    Json list = ok_value("history_list", {{"path", path}});
    if (list.empty()) return "<none>";
    return ok_value("history_read", {{"path", path}, {"id", list[0]["id"]}}).get<std::string>();
  }

  std::shared_ptr<HistoryStore> previous_;
  testing::TempDir dir_;
  // The store's clock holds its own reference to this value, so it stays readable for as long as
  // the store lives. It is atomic because commands may read it from another thread.
  std::shared_ptr<std::atomic<std::int64_t>> now_ =
      std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000);
};

// Follows one note from notes/a.md to notes/b.md, notes/box/b.md and archive/box/b.md. The last
// step moves only the folder, so the note's history has to follow its parent.
TEST_F(HistoryCommands, SavesRenamesMovesAndTrashKeepTheHistory) {
  const std::string note = dir_.file("notes/a.md", "");
  ASSERT_TRUE(ok_value("write_text", {{"path", note}, {"content", "first"}}).is_null());
  // The history is written after the answer, on the lane: the next command already sees it.
  Json list = ok_value("history_list", {{"path", note}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["reason"], "save");
  EXPECT_EQ(list[0]["bytes"], 5);
  EXPECT_EQ(list[0]["time"], now_->load());
  EXPECT_TRUE(list[0]["id"].is_string());
  // Chinese text counts in UTF-8 bytes.
  *now_ += 61'000;
  // 61 seconds after the first save, past the minute in which a save replaces the one before, so
  // two versions remain.
  ok_value("write_text", {{"path", note}, {"content", "第二"}});
  EXPECT_EQ(ok_value("history_list", {{"path", note}})[0]["bytes"], 6);

  const std::string renamed =
      ok_value("rename_entry", {{"path", note}, {"name", "b.md"}}).get<std::string>();
  EXPECT_TRUE(reasons(note).empty());
  EXPECT_EQ(reasons(renamed), (std::vector<std::string>{"save", "save"}));

  const std::string box = dir_.folder("notes/box");
  const std::string moved =
      ok_value("move_entry", {{"path", renamed}, {"folder", box}}).get<std::string>();
  EXPECT_EQ(newest_text(moved), "第二");
  const std::string archive = dir_.folder("archive");
  const std::string moved_box =
      ok_value("move_entry", {{"path", box}, {"folder", archive}}).get<std::string>();
  EXPECT_EQ(newest_text(moved_box + "/b.md"), "第二");

  // Trashing a folder keeps the last text of each note in it (not of other files).
  dir_.file("archive/box/pic.png", "png");
  dir_.file("archive/box/deep/c.txt", "see");
  ok_value("trash_entry", {{"path", moved_box}});
  // The deletion adds a version although its text equals that of the newest save.
  EXPECT_EQ(reasons(moved_box + "/b.md"), (std::vector<std::string>{"deleted", "save", "save"}));
  EXPECT_EQ(newest_text(moved_box + "/deep/c.txt"), "see");
  EXPECT_TRUE(reasons(moved_box + "/pic.png").empty());
}

TEST_F(HistoryCommands, DeletedNotesComeBackOnlyWhereNothingIs) {
  const std::string root = dir_.folder("notes");
  const std::string gone = dir_ / "notes/sub/gone.md";
  // No file was ever written at this path: the record alone makes the note count as deleted. The
  // folder notes/sub does not exist either, so the restore has to make it.
  ok_value("history_record", {{"path", gone}, {"content", "words"}, {"reason", "deleted"}});
  Json deleted = ok_value("history_deleted", {{"root", root}});
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0]["path"], gone);
  EXPECT_EQ(deleted[0]["bytes"], 5);
  const Json id = deleted[0]["id"];

  EXPECT_EQ(ok_value("history_restore_deleted", {{"path", gone}, {"id", id}}), gone);
  EXPECT_EQ(testing::slurp(gone), "words");
  EXPECT_TRUE(ok_value("history_deleted", {{"root", root}}).empty());
  // The file that now stands at the path refuses the second restore, and its text stays as it was.
  CommandAnswer again = call("history_restore_deleted", {{"path", gone}, {"id", id}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.value, "版本历史失败: 已存在同名文件: " + gone);
  EXPECT_EQ(testing::slurp(gone), "words");
}

TEST_F(HistoryCommands, BadArgumentsAreRefusedClearly) {
  const std::string note = dir_ / "n.md";
  // Two kinds of refusal: a missing key is named together with its command, while a value out of
  // range, an empty path or an unknown id is refused by the history itself, behind its own prefix.
  struct Case {
    const char* command;
    Json args;
    std::string want;
  } cases[] = {
      {"history_list", Json::object(),
       "invalid args `path` for command `history_list`: command history_list missing required "
       "key path"},
      {"history_record",
       {{"path", note}, {"content", "x"}, {"reason", "save"}},
       "版本历史失败: reason 须为 \"external\" 或 \"deleted\"，而不是 \"save\""},
      {"history_record",
       {{"path", ""}, {"content", "x"}, {"reason", "external"}},
       "版本历史失败: 路径为空"},
      {"history_read", {{"path", note}, {"id", "0123"}}, "版本历史失败: 找不到该版本"},
      {"history_restore_deleted", {{"path", note}, {"id", "0123"}}, "版本历史失败: 找不到该版本"},
      {"history_set_budget",
       {{"days", 0}, {"megabytes", 500}},
       "版本历史失败: 保留天数须在 1 到 36500 之间"},
      {"history_set_budget",
       {{"days", 30}, {"megabytes", 2'000'000}},
       "版本历史失败: 容量上限 (MB) 须在 1 到 1048576 之间"},
      {"history_set_budget",
       {{"days", 30}},
       "invalid args `megabytes` for command `history_set_budget`: command history_set_budget "
       "missing required key megabytes"},
  };
  for (const Case& c : cases) {
    CommandAnswer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_EQ(answer.value, c.want) << c.command;
  }
}

TEST_F(HistoryCommands, AFailingHistoryNeverFailsTheSaveAndIsToldOnce) {
  // The history's folder cannot be made: a file stands where it would be.
  const std::string blocked = dir_.file("blocked", "a file");
  // Constructing the store reports nothing; the trouble shows when a version is written and the
  // system answers ENOTDIR, error 20.
  use_history_store(std::make_shared<HistoryStore>(blocked + "/history"));
  auto events = std::make_shared<Events>();
  const std::string note = dir_ / "n.md";
  for (const char* text : {"one", "two"}) {
    CommandAnswer answer = call("write_text", {{"path", note}, {"content", text}}, events);
    EXPECT_TRUE(answer.ok) << answer.value.dump();
    EXPECT_TRUE(answer.value.is_null());
    EXPECT_EQ(testing::slurp(note), text);
  }
  call("list_dir", {{"path", dir_.path()}});  // behind the history work on the lane
  std::lock_guard guard(events->lock);
  // Two saves failed to reach the history, yet only the first failure is told.
  ASSERT_EQ(events->seen.size(), 1u);
  EXPECT_EQ(events->seen[0], "history-failed 版本历史失败: Not a directory (os error 20)");
}

TEST_F(HistoryCommands, SettingABudgetPrunesInTheBackground) {
  const std::string note = dir_ / "n.md";
  // External versions are not merged, so three texts one second apart give three versions. After
  // the jump they are about 40 days old, past the 30-day budget, and only the newest survives for
  // being the newest.
  for (const char* text : {"one", "two", "three"}) {
    ok_value("history_record", {{"path", note}, {"content", text}, {"reason", "external"}});
    *now_ += 1000;
  }
  *now_ += 40LL * 24 * 60 * 60 * 1000;
  EXPECT_TRUE(ok_value("history_set_budget", {{"days", 30}, {"megabytes", 500}}).is_null());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The command answers before the pruning is done, so the result is polled for. The deadline uses
  // the real clock because the store's clock stands still unless the test moves it.
  while (reasons(note).size() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(reasons(note).size(), 1u);
  EXPECT_EQ(newest_text(note), "three");
}

}  // namespace
}  // namespace scrivlet
