// One-time addresses through which the page fetches a file's bytes from its own protocol, so
// that a large note or a book crosses as raw bytes instead of escaped JSON text.
//
// A file command reads the file (a regular file, bounded like every read) and hands the bytes
// to the store, which answers an unguessable token; the page protocol serves the bytes once at
// the token's address and forgets them. A ticket not fetched within its lifetime is dropped.
// The token is the only way to a file through the protocol: nothing else on disk is reachable.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace scrivlet {

// Request paths of the page protocol under this prefix are tickets, never asset-table keys.
inline constexpr std::string_view kTicketPathPrefix = "/.ticket/";

class FileTicketStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Limits {
    std::chrono::milliseconds lifetime{std::chrono::seconds(30)};
    // What unfetched tickets may hold in all; the oldest are dropped to make room.
    std::uint64_t max_held_bytes = 512ull * 1024 * 1024;
  };

  // Why a token has no bytes: it was never issued (or was pushed out to make room), or it was
  // issued but has been fetched already or has expired.
  enum class Miss { kUnknown, kGone };

  FileTicketStore();
  explicit FileTicketStore(Limits limits, Clock clock = &std::chrono::steady_clock::now);

  // Keeps `bytes` under a new random token (64 hexadecimal digits) and answers the token.
  std::string issue(std::string bytes);

  // The ticket's bytes, once: the ticket is gone afterwards.
  std::variant<std::string, Miss> redeem(std::string_view token);

  // Bytes held by tickets not yet fetched (expired ones are dropped first).
  std::uint64_t held_bytes();

 private:
  struct Ticket {
    std::string bytes;
    std::chrono::steady_clock::time_point expires;
  };

  void drop_expired_locked(std::chrono::steady_clock::time_point now);
  void forget_locked(const std::string& token, bool gone);

  Limits limits_;
  Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Ticket> tickets_;
  std::deque<std::string> order_;  // tokens in the order issued, for expiry and making room
  std::deque<std::string> gone_;   // recently fetched or expired tokens, answered as gone
  std::uint64_t held_ = 0;
};

// The store the page protocol serves from; shared by the file commands and the shell.
FileTicketStore& file_tickets();

// "scrivlet://localhost/.ticket/TOKEN": the address the page fetches.
std::string ticket_url(std::string_view token);

// The token of a ticket request path ("/.ticket/TOKEN"), or nothing for a path outside the
// prefix. Every path under the prefix is a ticket request: one that names no ticket answers as
// unknown, never as the page or an asset.
std::optional<std::string> ticket_token_of(std::string_view request_path);

}  // namespace scrivlet
