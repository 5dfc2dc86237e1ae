// A long journal entry comes from the page in parts, each its own request, so that neither the
// page nor the window stops for the copy of megabytes in one message. The parts of a key are
// gathered in order; the last one completes the entry, which is then written as a whole one is.
// What a page starts and never finishes (after a reload, say) must not stay in memory: an entry
// whose next part does not come within a time is dropped, and so are the oldest entries once
// all that is gathered passes a total size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// At most this many parts make one entry.
inline constexpr std::uint64_t kMaxRecoveryParts = 1 << 16;
// At most this many entries are gathered at once; a new one beyond it drops the one started
// longest ago (a sequence the page gave up, as after a reload).
inline constexpr std::size_t kMaxRecoveryGatherings = 8;

struct RecoveryPartLimits {
  // An unfinished entry whose next part has not come for this long is dropped.
  std::chrono::steady_clock::duration max_wait = std::chrono::seconds(30);
  // The most one entry may hold; a part beyond it fails and drops the entry.
  std::uint64_t max_entry_bytes = 256ull * 1024 * 1024;
  // The most all unfinished entries may hold together; the oldest make room for a new part.
  std::uint64_t max_total_bytes = 384ull * 1024 * 1024;
};

class RecoveryParts {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RecoveryParts(RecoveryPartLimits limits = {}) : limits_(limits) {}

  // Adds part `index` of `count` for `key`. Answers the whole content once the last part is in,
  // nullopt while parts are still to come, or a failure (a bad key, a part out of order, an
  // entry too large), which drops what was gathered for the key. Part 0 always starts the key's
  // entry afresh. `now` is the time the part came.
  Result<std::optional<std::string>> add(std::string_view key, std::uint64_t index,
                                         std::uint64_t count, std::string_view content,
                                         Clock::time_point now = Clock::now());

  // Forgets what was gathered for `key`: its entry was removed, and parts still to come must
  // not bring it back.
  void drop(std::string_view key);

  // Keys whose entries are still being gathered, and the bytes they hold.
  std::size_t gathering() const { return entries_.size(); }
  std::uint64_t gathered_bytes() const { return total_; }

 private:
  struct Gathering {
    std::uint64_t next = 0;
    std::uint64_t count = 0;
    std::uint64_t started = 0;
    Clock::time_point last_part{};
    std::string content;
  };
  using Entries = std::map<std::string, Gathering, std::less<>>;

  void expire(Clock::time_point now);
  void erase(Entries::iterator entry);
  // Drops the oldest entries other than `keep` until `incoming` more bytes fit in the total.
  void make_room_for(std::uint64_t incoming, const Gathering* keep);

  RecoveryPartLimits limits_;
  Entries entries_;
  std::uint64_t starts_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace scrivlet
