// A long journal entry comes from the page in parts, each its own request, so that neither the
// page nor the window stops for the copy of megabytes in one message. The parts of a key are
// gathered in order; the last one completes the entry, which is then written as a whole one is.
#pragma once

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

class RecoveryParts {
 public:
  // Adds part `index` of `count` for `key`. Answers the whole content once the last part is in,
  // nullopt while parts are still to come, or a failure (a bad key, a part out of order), which
  // drops what was gathered for the key. Part 0 always starts the key's entry afresh.
  Result<std::optional<std::string>> add(std::string_view key, std::uint64_t index,
                                         std::uint64_t count, std::string_view content);

  // Keys whose entries are still being gathered.
  std::size_t gathering() const { return entries_.size(); }

 private:
  struct Gathering {
    std::uint64_t next = 0;
    std::uint64_t count = 0;
    std::uint64_t started = 0;
    std::string content;
  };
  void make_room();

  std::map<std::string, Gathering, std::less<>> entries_;
  std::uint64_t starts_ = 0;
};

}  // namespace scrivlet
