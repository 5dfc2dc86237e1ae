/*
 * Tests a store that holds bytes in memory and hands them out once against a token. `issue`
 * returns the token and `redeem` gives either the bytes or a `Miss`: `kGone` for a ticket already
 * used or expired, `kUnknown` for one the store does not know. Lifetime and memory are both
 * limited, and `held_bytes` shows when bytes are freed. The last test covers how tokens are put
 * into URLs and taken out of request paths.
 */
#include "core/protocol/file_tickets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <variant>

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using Miss = FileTicketStore::Miss;

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  // The returned clock points back at this object, which therefore has to outlive the store using
  // it.
  FileTicketStore::Clock fn() {
    return [this] { return now; };
  }
};

std::string bytes_of(std::variant<std::string, Miss> r) {
  return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "<miss>";
}

TEST(FileTickets, ATicketIsServedOnceThenGone) {
  ManualClock clock;
  FileTicketStore store({}, clock.fn());
  // The explicit length carries the bytes past the zero in the middle: 3 for the byte order mark,
  // 6 for the two characters, the zero, and "ta" make 12.
  const std::string bytes("\xEF\xBB\xBF松窗\0tail", 12);
  const std::string token = store.issue(bytes);
  EXPECT_EQ(store.held_bytes(), bytes.size());
  EXPECT_EQ(bytes_of(store.redeem(token)), bytes);
  EXPECT_EQ(store.held_bytes(), 0u);
  auto again = store.redeem(token);
  ASSERT_TRUE(std::holds_alternative<Miss>(again));
  EXPECT_EQ(std::get<Miss>(again), Miss::kGone);
}

TEST(FileTickets, ExpiredTicketsAreGoneAndFreeTheirBytes) {
  ManualClock clock;
  FileTicketStore store({.lifetime = 30s}, clock.fn());
  const std::string early = store.issue("early");
  clock.now += 20s;
  const std::string late = store.issue("late");
  clock.now += 10s;  // the first has lived its 30 s, the second 10 s
  // Exactly 30 seconds already counts as expired, and the bytes are released without anyone
  // redeeming the ticket: only the 4 of "late" are left.
  EXPECT_EQ(store.held_bytes(), 4u);
  auto r = store.redeem(early);
  ASSERT_TRUE(std::holds_alternative<Miss>(r));
  EXPECT_EQ(std::get<Miss>(r), Miss::kGone);
  EXPECT_EQ(bytes_of(store.redeem(late)), "late");
}

TEST(FileTickets, UnknownTokensAreRefused) {
  FileTicketStore store;
  const std::string token = store.issue("secret");
  std::string altered = token;
  // Picks a digit that differs from the last one, so the token is altered whatever it ends in.
  altered.back() = altered.back() == '0' ? '1' : '0';
  for (const std::string& t : {std::string(), std::string("0"), altered, token + "0",
                               token.substr(0, 63), std::string("../../etc/passwd")}) {
    auto r = store.redeem(t);
    ASSERT_TRUE(std::holds_alternative<Miss>(r)) << t;
    EXPECT_EQ(std::get<Miss>(r), Miss::kUnknown) << t;
  }
  // Failed tries with similar tokens do not use up the real ticket.
  EXPECT_EQ(bytes_of(store.redeem(token)), "secret");
}

TEST(FileTickets, TokensAreLongRandomAndDistinct) {
  FileTicketStore store;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string token = store.issue("x");
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(seen.insert(token).second) << "token repeated";
  }
}

TEST(FileTickets, TheOldestTicketsMakeRoomWithinTheMemoryBudget) {
  FileTicketStore store({.max_held_bytes = 10});
  const std::string a = store.issue("aaaa");
  const std::string b = store.issue("bbbb");
  const std::string c = store.issue("cccc");  // 12 bytes would be held: the first goes
  EXPECT_EQ(store.held_bytes(), 8u);
  auto r = store.redeem(a);
  ASSERT_TRUE(std::holds_alternative<Miss>(r));
  // A ticket dropped to make room is unknown afterwards, unlike an expired or used one, which is
  // reported as gone.
  EXPECT_EQ(std::get<Miss>(r), Miss::kUnknown);
  EXPECT_EQ(bytes_of(store.redeem(b)), "bbbb");
  EXPECT_EQ(bytes_of(store.redeem(c)), "cccc");
}

TEST(FileTickets, RequestPathsUnderThePrefixAreTickets) {
  EXPECT_EQ(ticket_url("ab12"), "scrivlet://localhost/.ticket/ab12");
  EXPECT_EQ(ticket_token_of("/.ticket/ab12"), "ab12");
  // Anything under the prefix is a ticket request (and so never the page or an asset).
  EXPECT_EQ(ticket_token_of("/.ticket/"), "");
  // The rest of the path is taken as it stands, without resolving the dots, so it cannot turn into
  // a request for the page.
  EXPECT_EQ(ticket_token_of("/.ticket/a/../../index.html"), "a/../../index.html");
  // No token at all differs from the empty token above: the prefix has to stand at the start and
  // include its closing slash.
  for (const char* other : {"/index.html", "/.ticket", "/x/.ticket/ab", "/.tickets/ab", ""}) {
    EXPECT_FALSE(ticket_token_of(other).has_value()) << other;
  }
}

}  // namespace
}  // namespace scrivlet
