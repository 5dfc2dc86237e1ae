/*
 * Gathers the parts of each key in a map until the last one hands back the whole text. Each add
 * first expires stale entries, then checks the part's order and size, makes room and appends.
 * total_ must stay the sum of the content sizes in the map, so whatever removes content also
 * lowers it. No lock is taken, so calls on one object must not overlap.
 */
#include "core/recovery/recovery_parts.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/recovery/recovery_journal.h"

namespace scrivlet {

Result<std::optional<std::string>> RecoveryParts::add(std::string_view key, std::uint64_t index,
                                                      std::uint64_t count, std::string_view content,
                                                      Clock::time_point now) {
  // Done before the lookup, so a part that comes too late finds its entry gone and fails as out of
  // order.
  expire(now);
  if (!is_recovery_key(key)) return fail("invalid recovery key");
  auto found = entries_.find(key);
  if (count == 0 || count > kMaxRecoveryParts || index >= count) {
    if (found != entries_.end()) erase(found);
    return fail("invalid part " + std::to_string(index) + " of " + std::to_string(count));
  }
  if (index == 0) {
    if (found == entries_.end()) {
      // Only a new key can exceed the cap; restarting a known key reuses its slot.
      while (entries_.size() >= kMaxRecoveryGatherings) {
        auto oldest = std::min_element(
            entries_.begin(), entries_.end(),
            [](const auto& a, const auto& b) { return a.second.started < b.second.started; });
        erase(oldest);
      }
      found = entries_.emplace(std::string(key), Gathering{}).first;
    }
    // A restart discards the old text, so its bytes leave the total first; for a new key this
    // subtracts 0.
    total_ -= found->second.content.size();
    // The fresh start number makes a restarted entry the youngest when room is needed.
    found->second = Gathering{0, count, ++starts_, now, {}};
  } else if (found == entries_.end() || found->second.next != index ||
             found->second.count != count) {
    // Read before the erase below, which invalidates found. A repeated part also lands here: after
    // parts 0 and 1, sending 1 again reports that 2 was expected.
    const std::string expected =
        found == entries_.end() ? std::string("0") : std::to_string(found->second.next);
    if (found != entries_.end()) erase(found);
    return fail("part " + std::to_string(index) + " came where part " + expected + " was expected");
  }
  Gathering& entry = found->second;
  if (entry.content.size() + content.size() > limits_.max_entry_bytes) {
    erase(found);
    return fail("entry is larger than " + std::to_string(limits_.max_entry_bytes) + " bytes");
  }
  // This may erase other entries, but erasing from a std::map leaves references to the remaining
  // ones valid.
  make_room_for(content.size(), &entry);
  entry.content.append(content);
  total_ += content.size();
  entry.next = index + 1;
  entry.last_part = now;
  if (entry.next < entry.count) return std::optional<std::string>();
  std::string whole = std::move(entry.content);
  // The text has been moved out, so erase() would subtract the wrong size; the total is lowered by
  // hand and the map entry removed directly.
  total_ -= whole.size();
  entries_.erase(found);
  return std::optional<std::string>(std::move(whole));
}

void RecoveryParts::drop(std::string_view key) {
  if (auto found = entries_.find(key); found != entries_.end()) erase(found);
}

void RecoveryParts::expire(Clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Taken first, because erasing invalidates the current iterator.
    auto next = std::next(it);
    if (now - it->second.last_part > limits_.max_wait) erase(it);
    it = next;
  }
}

void RecoveryParts::erase(Entries::iterator entry) {
  total_ -= entry->second.content.size();
  entries_.erase(entry);
}

void RecoveryParts::make_room_for(std::uint64_t incoming, const Gathering* keep) {
  while (total_ + incoming > limits_.max_total_bytes) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (&it->second == keep) continue;
      if (oldest == entries_.end() || it->second.started < oldest->second.started) oldest = it;
    }
    if (oldest == entries_.end()) return;  // the entry itself is within its own limit
    erase(oldest);
  }
}

}  // namespace scrivlet
