/*
 * Tests how entries that arrive in numbered parts are put together. Each add() answers that more
 * is to come, returns the joined text with the last part, or fails. Unfinished entries live in the
 * RecoveryParts object between calls, so the order of calls matters and each case starts with a
 * fresh object. The later tests cover what bounds that state: the number of entries, the wait
 * between parts, the bytes held, and an explicit drop.
 */
#include "core/recovery/recovery_parts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace scrivlet {
namespace {

struct Part {
  const char* key;
  std::uint64_t index;
  std::uint64_t count;
  const char* content;
};

// What each part answers: "" while parts are to come, "=TEXT" for a finished entry, "!" for a
// failure.
std::vector<std::string> feed(RecoveryParts& parts, const std::vector<Part>& sequence) {
  std::vector<std::string> out;
  for (const Part& p : sequence) {
    auto added = parts.add(p.key, p.index, p.count, p.content);
    if (!added) {
      out.push_back("!");
    } else {
      // The result has two layers: the outer one tells whether the part was accepted, the inner
      // one whether the entry is complete. The "=" keeps a finished but empty entry apart from
      // "still to come".
      out.push_back(added->has_value() ? "=" + **added : "");
    }
  }
  return out;
}

TEST(RecoveryParts, GathersInOrderAndRefusesWhatBreaksTheOrder) {
  struct Case {
    const char* name;
    std::vector<Part> sequence;
    std::vector<std::string> answers;
  };
  // Index 0 always starts its key afresh, so "甲", "甲", "x" and then part 1 "y" answer "=xy". Any
  // other index must be the next one expected. After parts 0 and 2, part 2 fails and drops the
  // entry, so part 1 fails too although it was once due.
  const std::vector<Case> cases = {
      {"one part is a whole entry", {{"k", 0, 1, "整段"}}, {"=整段"}},
      {"parts join in order",
       {{"k", 0, 3, "甲"}, {"k", 1, 3, "乙"}, {"k", 2, 3, "丙"}},
       {"", "", "=甲乙丙"}},
      {"two keys gather side by side",
       {{"a", 0, 2, "a1"}, {"b", 0, 2, "b1"}, {"b", 1, 2, "b2"}, {"a", 1, 2, "a2"}},
       {"", "", "=b1b2", "=a1a2"}},
      {"a skipped part fails and drops the entry",
       {{"k", 0, 3, "甲"}, {"k", 2, 3, "丙"}, {"k", 1, 3, "乙"}},
       {"", "!", "!"}},
      {"a repeated part fails",
       {{"k", 0, 2, "甲"}, {"k", 0, 2, "甲"}, {"k", 0, 2, "x"}, {"k", 1, 2, "y"}},
       {"", "", "", "=xy"}},
      {"a part with another count fails", {{"k", 0, 3, "甲"}, {"k", 1, 2, "乙"}}, {"", "!"}},
      {"a part without its start fails", {{"k", 1, 2, "乙"}}, {"!"}},
      {"an index past the count fails", {{"k", 2, 2, "x"}}, {"!"}},
      {"no parts at all fails", {{"k", 0, 0, ""}}, {"!"}},
      {"too many parts fail", {{"k", 0, kMaxRecoveryParts + 1, "x"}}, {"!"}},
      {"a key that could name another file fails", {{"../k", 0, 1, "x"}}, {"!"}},
      {"a new start replaces an unfinished entry",
       {{"k", 0, 2, "old"}, {"k", 0, 2, "new"}, {"k", 1, 2, "2"}},
       {"", "", "=new2"}},
  };
  for (const Case& c : cases) {
    RecoveryParts parts;
    EXPECT_EQ(feed(parts, c.sequence), c.answers) << c.name;
    // Failures must clear their entry just as completion does. With a changed count, for instance,
    // part 0 was already held when part 1 failed.
    EXPECT_EQ(parts.gathering(), 0u) << c.name << ": nothing is left behind";
  }
}

TEST(RecoveryParts, AbandonedEntriesAreDroppedOldestFirst) {
  RecoveryParts parts;
  // Starts three entries more than may be held, so "k0", "k1" and "k2" have to go.
  for (std::size_t i = 0; i < kMaxRecoveryGatherings + 3; ++i) {
    ASSERT_TRUE(parts.add("k" + std::to_string(i), 0, 2, "x"));
  }
  EXPECT_EQ(parts.gathering(), kMaxRecoveryGatherings);
  EXPECT_FALSE(parts.add("k0", 1, 2, "y")) << "the oldest was dropped";
  // This is the last key the loop started.
  auto last = parts.add("k" + std::to_string(kMaxRecoveryGatherings + 2), 1, 2, "y");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->value_or(""), "xy") << "the newest is kept";
}

// What a page starts and never finishes does not stay: an entry whose next part is late is
// dropped, the oldest entries make room once the total passes its limit, and an entry too large
// for its own limit fails.
TEST(RecoveryParts, UnfinishedEntriesAreBoundedInTimeAndSize) {
  using std::chrono::seconds;
  // Parts may be 30 seconds apart, one entry may hold 10 bytes, and all unfinished entries
  // together 16.
  const RecoveryPartLimits limits{seconds(30), 10, 16};
  // Times are passed to add() as offsets from this fixed point, so the test never has to sleep.
  const RecoveryParts::Clock::time_point t0{};
  struct Step {
    const char* key;
    std::uint64_t index;
    std::uint64_t count;
    const char* content;
    int at_seconds;
    const char* answer;  // "" to come, "=TEXT" finished, "!" failed
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::uint64_t left_bytes;
  };
  // The wait is inclusive: a part at 30 seconds continues, one at 31 does not. In the size case 5
  // + 6 = 11 bytes pass the entry limit of 10. In the last case "a" and "b" fill the total exactly
  // with 8 + 8 = 16; the 2 bytes of "c" would make 18, so "a" is dropped. "b" then finishes with 9
  // bytes, and "c" leaves its 2 behind.
  const std::vector<Case> cases = {
      {"a part within the wait continues",
       {{"k", 0, 2, "ab", 0, ""}, {"k", 1, 2, "cd", 30, "=abcd"}},
       0},
      {"a part after the wait finds its entry gone",
       {{"k", 0, 2, "ab", 0, ""}, {"k", 1, 2, "cd", 31, "!"}},
       0},
      {"any part expires the late ones",
       {{"a", 0, 2, "aaaa", 0, ""}, {"b", 0, 2, "bb", 20, ""}, {"b", 1, 2, "", 40, "=bb"}},
       0},
      {"an entry over its own limit fails",
       {{"k", 0, 3, "12345", 0, ""}, {"k", 1, 3, "123456", 1, "!"}, {"k", 2, 3, "x", 2, "!"}},
       0},
      {"the oldest entries make room in the total",
       {{"a", 0, 2, "aaaaaaaa", 0, ""},
        {"b", 0, 2, "bbbbbbbb", 1, ""},
        {"c", 0, 2, "cc", 2, ""},
        {"a", 1, 2, "a", 3, "!"},
        {"b", 1, 2, "b", 4, "=bbbbbbbbb"}},
       2},
  };
  for (const Case& c : cases) {
    RecoveryParts parts(limits);
    for (const Step& s : c.steps) {
      auto added = parts.add(s.key, s.index, s.count, s.content, t0 + seconds(s.at_seconds));
      const std::string got = !added ? "!" : (added->has_value() ? "=" + **added : "");
      EXPECT_EQ(got, s.answer) << c.name << ": " << s.key << " part " << s.index;
      // Checked after every step, because the total must hold between calls and not just at the
      // end.
      EXPECT_LE(parts.gathered_bytes(), limits.max_total_bytes) << c.name;
    }
    EXPECT_EQ(parts.gathered_bytes(), c.left_bytes) << c.name;
  }
}

TEST(RecoveryParts, DroppingAKeyForgetsItsParts) {
  RecoveryParts parts;
  ASSERT_TRUE(parts.add("k", 0, 2, "old"));
  ASSERT_TRUE(parts.add("other", 0, 2, "x"));
  parts.drop("k");
  EXPECT_FALSE(parts.add("k", 1, 2, "tail")) << "a removed entry is not finished later";
  EXPECT_EQ(parts.gathering(), 1u);
  // The 3 bytes of "old" left the total with their entry, and the refused tail added none.
  EXPECT_EQ(parts.gathered_bytes(), 1u);
}

}  // namespace
}  // namespace scrivlet
