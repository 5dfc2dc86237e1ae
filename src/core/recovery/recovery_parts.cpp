#include "core/recovery/recovery_parts.h"

#include <algorithm>
#include <utility>

#include "core/recovery/recovery_journal.h"

namespace scrivlet {

Result<std::optional<std::string>> RecoveryParts::add(std::string_view key, std::uint64_t index,
                                                      std::uint64_t count,
                                                      std::string_view content) {
  if (!is_recovery_key(key)) return fail("invalid recovery key");
  if (count == 0 || count > kMaxRecoveryParts || index >= count) {
    if (auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
    return fail("invalid part " + std::to_string(index) + " of " + std::to_string(count));
  }
  auto found = entries_.find(key);
  if (index == 0) {
    if (found == entries_.end()) {
      make_room();
      found = entries_.emplace(std::string(key), Gathering{}).first;
    }
    found->second = Gathering{0, count, ++starts_, {}};
  } else if (found == entries_.end() || found->second.next != index ||
             found->second.count != count) {
    const std::string expected =
        found == entries_.end() ? std::string("0") : std::to_string(found->second.next);
    if (found != entries_.end()) entries_.erase(found);
    return fail("part " + std::to_string(index) + " came where part " + expected + " was expected");
  }
  Gathering& entry = found->second;
  entry.content.append(content);
  entry.next = index + 1;
  if (entry.next < entry.count) return std::optional<std::string>();
  std::string whole = std::move(entry.content);
  entries_.erase(found);
  return std::optional<std::string>(std::move(whole));
}

void RecoveryParts::make_room() {
  while (entries_.size() >= kMaxRecoveryGatherings) {
    auto oldest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const auto& a, const auto& b) { return a.second.started < b.second.started; });
    entries_.erase(oldest);
  }
}

}  // namespace scrivlet
