/*
 * Sends host commands by name with JSON arguments through handle_host_command and checks the
 * answers given to the responder callback. Most tests use a helper that blocks until the answer is
 * there; the search and journal tests send several requests before waiting, so that they can
 * observe independence and ordering. Commands that succeed on files work inside a temporary
 * directory, and the journal test also makes that directory the default one for recovery entries.
 */
#include "core/channel/command_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/recovery/recovery_journal.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

// Runs one command and answers what the responder got. Direct-call commands answer before
// handle_host_command returns; worker commands answer later from their own thread. Either way
// the responder must be called exactly once.
std::optional<CommandAnswer> call(std::string_view name, const Json& args) {
  // Answers go into a vector rather than a single slot, so that a second call of the responder is
  // counted instead of overwriting the first.
  struct Box {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<CommandAnswer> answers;
  };
  // Shared with the responder, because a worker may still call it after the wait below has timed
  // out and this function has returned.
  auto box = std::make_shared<Box>();
  bool known = handle_host_command(name, args, [box](CommandAnswer a) {
    std::lock_guard guard(box->lock);
    box->answers.push_back(std::move(a));
    box->changed.notify_all();
  });
  // An unknown name is reported by the return value alone. Waiting for an answer here would only
  // use up the full timeout.
  if (!known) return std::nullopt;
  std::unique_lock guard(box->lock);
  // The predicate is tested before sleeping, so an answer pushed during handle_host_command is not
  // missed, and a spurious wakeup does not end the wait.
  box->changed.wait_for(guard, std::chrono::seconds(20), [&] { return !box->answers.empty(); });
  // A second answer would arrive at once after the first.
  box->changed.wait_for(guard, std::chrono::milliseconds(50),
                        [&] { return box->answers.size() > 1; });
  // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value. With
  // no answer at all this records the failure, and the caller then gets the same nullopt as for an
  // unknown command.
  EXPECT_EQ(box->answers.size(), 1u) << name;
  if (box->answers.empty()) return std::nullopt;
  return box->answers.front();
}

// A decoding failure names the argument, the command and the reason. The recovery_write_part case
// with index 1 of 2 decodes well and fails later, because no part 0 came before it, hence its
// different prefix. Null arguments behave like an object without the key.
TEST(CommandHandler, ArgumentDecodingFailures) {
  struct Case {
    const char* command;
    Json args;
    const char* text;
  } cases[] = {
      {"read_text", Json::object(),
       "invalid args `path` for command `read_text`: command read_text missing required key path"},
      {"read_text", Json{{"path", 5}},
       "invalid args `path` for command `read_text`: invalid type: integer `5`, expected a string"},
      {"write_text", Json{{"path", "/tmp/x.md"}},
       "invalid args `content` for command `write_text`: command write_text missing required key "
       "content"},
      {"search_files", Json{{"root", "/"}, {"query", "a"}, {"limit", -1}},
       "invalid args `limit` for command `search_files`: invalid value: integer `-1`, expected "
       "usize"},
      {"search_files", Json{{"root", "/"}, {"query", "a"}, {"limit", "10"}},
       "invalid args `limit` for command `search_files`: invalid type: string \"10\", expected "
       "usize"},
      {"recovery_write_part", Json{{"key", "k"}, {"count", 2}, {"content", "x"}},
       "invalid args `index` for command `recovery_write_part`: command recovery_write_part "
       "missing required key index"},
      {"recovery_write_part", Json{{"key", "k"}, {"index", 0}, {"count", 1.5}, {"content", "x"}},
       "invalid args `count` for command `recovery_write_part`: invalid type: floating point "
       "`1.5`, expected usize"},
      {"recovery_write_part", Json{{"key", "k"}, {"index", 1}, {"count", 2}, {"content", "x"}},
       "恢复记录失败: part 1 came where part 0 was expected"},
      {"list_dir", Json(nullptr),
       "invalid args `path` for command `list_dir`: command list_dir missing required key path"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_FALSE(answer->ok) << c.command;
    EXPECT_EQ(answer->value, Json(c.text)) << c.command;
  }
}

// EXPECT_FALSE looks at the optional here, not at its ok member: these names must be unknown, with
// no trimming or case folding, rather than known commands that fail.
TEST(CommandHandler, NamesMatchExactly) {
  EXPECT_FALSE(call("List_dir", Json::object()));
  EXPECT_FALSE(call("list_dir ", Json::object()));
  EXPECT_FALSE(call("", Json::object()));
  EXPECT_EQ(command_not_found_text("List_dir"), "command List_dir not found");
}

TEST(CommandHandler, ExtraMembersAreIgnoredAndLimitDefaults) {
  testing::TempDir dir;
  // All 305 names contain "n", so a result of exactly 300 can only come from the default limit. An
  // explicit null counts as an absent limit, and the unknown member x does no harm.
  for (int i = 0; i < 305; ++i) dir.file("n" + std::to_string(i) + ".md");
  auto absent = call("search_files", Json{{"root", dir.path()}, {"query", "n"}, {"x", 1}});
  auto null_limit =
      call("search_files", Json{{"root", dir.path()}, {"query", "n"}, {"limit", nullptr}});
  ASSERT_TRUE(absent && absent->ok);
  ASSERT_TRUE(null_limit && null_limit->ok);
  EXPECT_EQ(absent->value.size(), 300u);
  EXPECT_EQ(null_limit->value.size(), 300u);
}

TEST(CommandHandler, AnswersRecordsInOrderAndFailuresAsStrings) {
  testing::TempDir dir;
  dir.file("a.md", "hi");
  auto listed = call("list_dir", Json{{"path", dir.path()}});
  ASSERT_TRUE(listed && listed->ok);
  // Comparing the dumped text also pins the order of the members, not just their values.
  EXPECT_EQ(listed->value.dump(),
            "[{\"name\":\"a.md\",\"path\":\"" + dir.path() + "/a.md\",\"is_dir\":false}]");
  auto missing = call("read_text", Json{{"path", dir / "nope.md"}});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  ASSERT_TRUE(missing->value.is_string());
  EXPECT_EQ(missing->value.get<std::string>(), "读取失败: No such file or directory (os error 2)");
  auto written = call("write_text", Json{{"path", dir / "b.md"}, {"content", "x"}});
  ASSERT_TRUE(written && written->ok);
  // A command with nothing to return still answers ok, with null as its value.
  EXPECT_TRUE(written->value.is_null());
  auto cache = call("clear_webview_cache", Json::object());
  EXPECT_EQ(cache->value, Json("当前平台无需清理"));
}

// A search runs on a worker: the call returns before the answer, and searches started together
// each answer their own query.
TEST(CommandHandler, OverlappingSearchesEachGetTheirOwnAnswer) {
  testing::TempDir dir;
  for (const char* name : {"alpha.md", "beta.md", "gamma.md", "alphabet.txt"}) dir.file(name);
  // Matching is by substring and ignores case: "BET" finds beta.md and also alphabet.txt. The
  // names are compared in order, and a query without matches is a success with an empty list.
  struct Case {
    const char* query;
    std::vector<std::string> names;
  } cases[] = {
      {"alpha", {"alpha.md", "alphabet.txt"}},
      {"BET", {"alphabet.txt", "beta.md"}},
      {"gam", {"gamma.md"}},
      {"zzz", {}},
  };
  std::vector<std::future<CommandAnswer>> pending;
  for (const auto& c : cases) {
    // A promise can only be moved, so holding it by shared_ptr keeps the lambda copyable and the
    // promise alive until the worker answers. A second set_value on it would throw.
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    pending.push_back(promise->get_future());
    ASSERT_TRUE(
        handle_host_command("search_files", Json{{"root", dir.path()}, {"query", c.query}},
                            [promise](CommandAnswer a) { promise->set_value(std::move(a)); }));
  }
  // Waiting starts only after all the searches have been sent, which is what lets them overlap.
  for (size_t i = 0; i < pending.size(); ++i) {
    ASSERT_EQ(pending[i].wait_for(std::chrono::seconds(20)), std::future_status::ready);
    CommandAnswer answer = pending[i].get();
    ASSERT_TRUE(answer.ok) << cases[i].query;
    std::vector<std::string> names;
    for (const auto& e : answer.value) names.push_back(e["name"].get<std::string>());
    EXPECT_EQ(names, cases[i].names) << cases[i].query;
  }
}

// The journal's commands run one after another in the order they came: a remove sent right
// behind a write (whole, or the last of its parts) runs after it, so the entry stays removed, and
// the answers come in the same order.
TEST(CommandHandler, AJournalRemoveBehindAWriteWins) {
  testing::TempDir dir;
  set_default_recovery_dir(dir.path());
  // 4 MiB keeps a write busy long enough that a remove running beside it, instead of behind it,
  // would probably finish first and expose the wrong order.
  const std::string text(4 << 20, 'x');
  // In the last case the remove falls between the two parts. The part with index 1 then arrives
  // late and must not bring the entry back; whether its own answer is ok is left open.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Json>> requests;
  } cases[] = {
      {"a whole write",
       {{"recovery_write", Json{{"key", "k"}, {"content", text}}},
        {"recovery_remove", Json{{"key", "k"}}}}},
      {"a write in parts",
       {{"recovery_write_part", Json{{"key", "k"}, {"index", 0}, {"count", 2}, {"content", text}}},
        {"recovery_write_part", Json{{"key", "k"}, {"index", 1}, {"count", 2}, {"content", text}}},
        {"recovery_remove", Json{{"key", "k"}}}}},
      {"parts still to come",
       {{"recovery_write_part", Json{{"key", "k"}, {"index", 0}, {"count", 2}, {"content", text}}},
        {"recovery_remove", Json{{"key", "k"}}},
        {"recovery_write_part",
         Json{{"key", "k"}, {"index", 1}, {"count", 2}, {"content", text}}}}},
  };
  for (const Case& c : cases) {
    auto order = std::make_shared<std::vector<std::size_t>>();
    auto lock = std::make_shared<std::mutex>();
    std::vector<std::future<CommandAnswer>> answers;
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      auto promise = std::make_shared<std::promise<CommandAnswer>>();
      answers.push_back(promise->get_future());
      ASSERT_TRUE(handle_host_command(c.requests[i].first, c.requests[i].second,
                                      [promise, order, lock, i](CommandAnswer a) {
                                        {
                                          // Recorded before the promise is set: once all futures
                                          // are ready, all indexes are in the list, and the test
                                          // thread can read it below without taking the lock.
                                          std::lock_guard guard(*lock);
                                          order->push_back(i);
                                        }
                                        promise->set_value(std::move(a));
                                      }));
    }
    for (auto& answer : answers) {
      ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.name;
    }
    // Checked only after the last answer, when no request of this case is still running. The entry
    // for key k would be the file k.json.
    EXPECT_FALSE(std::filesystem::exists(dir / "k.json")) << c.name << ": the entry came back";
    std::vector<std::size_t> expected(c.requests.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(*order, expected) << c.name;
  }
  // Stops the default from naming this test's directory, which goes out of scope here.
  set_default_recovery_dir("");
}

}  // namespace
}  // namespace scrivlet
