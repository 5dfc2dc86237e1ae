/*
 * Holds file bytes in memory under random tokens and gives each out once. issue adds a ticket and
 * redeem takes it away; both first drop what has expired, and every removal goes through
 * forget_locked. The map, the two queues and the byte count describe the same tickets, so they
 * change together under one mutex, which callers of the _locked methods must already hold.
 */
#include "core/protocol/file_tickets.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "core/protocol/page_protocol.h"

namespace scrivlet {
namespace {

constexpr std::size_t kTokenBytes = 32;
// Fetched and expired tokens remembered to answer "gone" rather than "unknown".
constexpr std::size_t kGoneRemembered = 256;

std::string random_token() {
  // Runs once, even when several threads arrive together; sodium_init answers 1 if the library was
  // ready before, hence the test for 0 or more.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("the random source is not available");
  std::array<unsigned char, kTokenBytes> raw{};
  randombytes_buf(raw.data(), raw.size());
  // 32 bytes make 64 digits, and sodium_bin2hex needs room for a NUL as well.
  std::string hex(kTokenBytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  sodium_memzero(raw.data(), raw.size());
  hex.pop_back();  // the terminating NUL
  return hex;
}

}  // namespace

FileTicketStore::FileTicketStore() : FileTicketStore(Limits{}) {}

FileTicketStore::FileTicketStore(Limits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {}

std::string FileTicketStore::issue(std::string bytes) {
  std::string token = random_token();
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  drop_expired_locked(now);
  // Make room by dropping the oldest tickets; their fetches then fail as unknown.
  while (!order_.empty() && held_ + bytes.size() > limits_.max_held_bytes) {
    // A copy, because forget_locked erases the queue's element while still using the token it was
    // given.
    std::string oldest = order_.front();
    forget_locked(oldest, false);
  }
  held_ += bytes.size();
  tickets_.emplace(token, Ticket{std::move(bytes), now + limits_.lifetime});
  order_.push_back(token);
  return token;
}

std::variant<std::string, FileTicketStore::Miss> FileTicketStore::redeem(std::string_view token) {
  std::lock_guard lock(mutex_);
  drop_expired_locked(clock_());
  const std::string key(token);
  auto it = tickets_.find(key);
  if (it == tickets_.end()) {
    const bool gone = std::find(gone_.begin(), gone_.end(), key) != gone_.end();
    return gone ? Miss::kGone : Miss::kUnknown;
  }
  held_ -= it->second.bytes.size();
  std::string bytes = std::move(it->second.bytes);
  // A moved-from string has no promised size. Emptied, it makes forget_locked subtract 0 instead
  // of taking these bytes off held_ twice.
  it->second.bytes.clear();
  forget_locked(key, true);
  return bytes;
}

std::uint64_t FileTicketStore::held_bytes() {
  std::lock_guard lock(mutex_);
  drop_expired_locked(clock_());
  return held_;
}

void FileTicketStore::drop_expired_locked(std::chrono::steady_clock::time_point now) {
  // Tickets are issued in order with one lifetime, so the expired ones are at the front.
  while (!order_.empty()) {
    auto it = tickets_.find(order_.front());
    // A ticket whose expiry equals now has expired: issued at 0 s with a lifetime of 30 s, it is
    // dropped at exactly 30 s.
    if (it != tickets_.end() && it->second.expires > now) break;
    std::string token = order_.front();
    forget_locked(token, true);
  }
}

// Removes the ticket and its place in the queue, and remembers the token only if gone is true.
// Tokens pushed out to make room are not remembered, so redeem answers kUnknown for them.
void FileTicketStore::forget_locked(const std::string& token, bool gone) {
  if (auto it = tickets_.find(token); it != tickets_.end()) {
    held_ -= it->second.bytes.size();
    tickets_.erase(it);
  }
  if (auto it = std::find(order_.begin(), order_.end(), token); it != order_.end())
    order_.erase(it);
  if (gone) {
    gone_.push_back(token);
    // Past 256 the oldest remembered token is let go and from then on answers as unknown.
    if (gone_.size() > kGoneRemembered) gone_.pop_front();
  }
}

FileTicketStore& file_tickets() {
  // Lives as long as the process: file-lane threads may issue tickets until it exits.
  static FileTicketStore& store = *new FileTicketStore;
  return store;
}

std::string ticket_url(std::string_view token) {
  std::string url(kPageOrigin);
  url += kTicketPathPrefix;
  url += token;
  return url;
}

// The bare prefix gives an empty token rather than nothing, so it still counts as a ticket
// request.
std::optional<std::string> ticket_token_of(std::string_view request_path) {
  if (request_path.substr(0, kTicketPathPrefix.size()) != kTicketPathPrefix) return std::nullopt;
  return std::string(request_path.substr(kTicketPathPrefix.size()));
}

}  // namespace scrivlet
