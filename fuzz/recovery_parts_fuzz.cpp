// The gathering of journal parts against a small model of its rules: parts join in order, part
// 0 starts afresh, a broken order drops the entry, a late entry expires, the oldest entries make
// room under the total, an entry over its own limit fails, and a dropped key stays dropped.
// Every answer, the count of entries and the bytes held must agree with the model.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/recovery/recovery_parts.h"

namespace {

using scrivlet::RecoveryPartLimits;
using scrivlet::RecoveryParts;
using Clock = RecoveryParts::Clock;

constexpr std::uint64_t kEntryBytes = 64;
constexpr std::uint64_t kTotalBytes = 128;
constexpr int kWaitTicks = 5;

struct ModelEntry {
  std::string key;
  std::uint64_t next = 0;
  std::uint64_t count = 0;
  std::uint64_t started = 0;
  int last = 0;
  std::string content;
};

class Model {
 public:
  // "!" for a failure, "" while parts are to come, "=TEXT" for a finished entry.
  std::string add(const std::string& key, std::uint64_t index, std::uint64_t count,
                  const std::string& content, int now) {
    std::erase_if(entries_, [&](const ModelEntry& e) { return now - e.last > kWaitTicks; });
    if (key.find('/') != std::string::npos) return "!";
    auto it = find(key);
    if (count == 0 || index >= count) {
      if (it != entries_.end()) entries_.erase(it);
      return "!";
    }
    if (index == 0) {
      if (it == entries_.end()) {
        while (entries_.size() >= scrivlet::kMaxRecoveryGatherings) erase_oldest("");
        entries_.push_back({key});
        it = entries_.end() - 1;
      }
      *it = ModelEntry{key, 0, count, ++starts_, now, {}};
    } else if (it == entries_.end() || it->next != index || it->count != count) {
      if (it != entries_.end()) entries_.erase(it);
      return "!";
    }
    if (it->content.size() + content.size() > kEntryBytes) {
      entries_.erase(it);
      return "!";
    }
    while (total() + content.size() > kTotalBytes && erase_oldest(key)) {
    }
    it = find(key);
    it->content += content;
    it->next = index + 1;
    it->last = now;
    if (it->next < it->count) return "";
    std::string whole = "=" + it->content;
    entries_.erase(it);
    return whole;
  }

  void drop(const std::string& key) {
    if (auto it = find(key); it != entries_.end()) entries_.erase(it);
  }

  std::size_t size() const { return entries_.size(); }
  std::uint64_t total() const {
    std::uint64_t sum = 0;
    for (const auto& e : entries_) sum += e.content.size();
    return sum;
  }

 private:
  std::vector<ModelEntry>::iterator find(const std::string& key) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const ModelEntry& e) { return e.key == key; });
  }
  bool erase_oldest(const std::string& keep) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->key == keep) continue;
      if (oldest == entries_.end() || it->started < oldest->started) oldest = it;
    }
    if (oldest == entries_.end()) return false;
    entries_.erase(oldest);
    return true;
  }

  std::vector<ModelEntry> entries_;
  std::uint64_t starts_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kKeys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "../x"};
  RecoveryParts parts(
      RecoveryPartLimits{std::chrono::seconds(kWaitTicks), kEntryBytes, kTotalBytes});
  Model model;
  const Clock::time_point start{};
  int now = 0;
  // Each step takes four bytes: what and for which key, the part's index and count, the length
  // of its content, and how far the clock moves before it.
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    const std::uint8_t op = data[at];
    const std::string key = kKeys[(op & 0x7f) % 10];
    now += data[at + 3] % 4;
    if (op & 0x80) {
      parts.drop(key);
      model.drop(key);
    } else {
      const std::uint64_t index = data[at + 1] & 0x0f;
      const std::uint64_t count = data[at + 1] >> 4;
      const std::string content(data[at + 2] % 48, static_cast<char>('a' + (at / 4) % 26));
      auto added = parts.add(key, index, count, content, start + std::chrono::seconds(now));
      const std::string got = !added ? "!" : (added->has_value() ? "=" + **added : "");
      if (got != model.add(key, index, count, content, now)) std::abort();
    }
    if (parts.gathering() != model.size() || parts.gathered_bytes() != model.total()) std::abort();
    if (parts.gathered_bytes() > kTotalBytes) std::abort();
  }
  return 0;
}
