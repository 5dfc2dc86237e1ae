/*
 * Trims the version lists in memory, first by age and then by total size, and answers the
 * ascending indexes of the notes it changed. Versions must be ordered oldest first, because the
 * last one is kept as the newest and the size pass drops from the front. Contents may be shared,
 * so a reference count per blob decides when dropping a version really lowers the total.
 */
#include "core/history/history_budget.h"

#include <algorithm>
#include <set>

namespace scrivlet {
namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// A blob without a known size counts as 0, so dropping it frees nothing.
std::uint64_t size_of(const std::map<std::string, std::uint64_t>& sizes, const std::string& blob) {
  auto it = sizes.find(blob);
  return it == sizes.end() ? 0 : it->second;
}

// What a note's history holds on disk: each of its distinct contents once.
std::uint64_t history_size(const NoteHistory& note,
                           const std::map<std::string, std::uint64_t>& sizes) {
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (const HistoryVersion& v : note.versions) {
    if (seen.insert(v.blob).second) total += size_of(sizes, v.blob);
  }
  return total;
}

}  // namespace

std::vector<std::size_t> prune_histories(std::vector<NoteHistory>& notes,
                                         const std::map<std::string, std::uint64_t>& blob_sizes,
                                         const HistoryBudget& budget, std::int64_t now_ms) {
  std::vector<bool> changed(notes.size(), false);

  // Age: everything older than the cut, except each note's newest version.
  const std::int64_t cut = now_ms - static_cast<std::int64_t>(budget.days) * kDayMs;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    auto& versions = notes[i].versions;
    if (versions.size() <= 1) continue;
    const auto end = std::prev(versions.end());
    // The range stops before the last version, which therefore survives at any age. A version
    // exactly at the cut stays too.
    const auto kept = std::remove_if(versions.begin(), end,
                                     [cut](const HistoryVersion& v) { return v.time_ms < cut; });
    if (kept != end) {
      versions.erase(kept, end);
      changed[i] = true;
    }
  }

  // Size: contents referenced anywhere count once.
  std::map<std::string, std::size_t> references;
  for (const NoteHistory& note : notes)
    for (const HistoryVersion& v : note.versions) ++references[v.blob];
  std::uint64_t total = 0;
  for (const auto& [blob, count] : references) total += size_of(blob_sizes, blob);
  const std::uint64_t limit = budget.megabytes * 1024 * 1024;

  // These sizes only rank the notes. A 10-byte blob shared by two notes counts 10 for each of them
  // but 10 once in `total`.
  std::vector<std::uint64_t> sizes(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) sizes[i] = history_size(notes[i], blob_sizes);
  // Each round drops one version or breaks, so the loop ends even when a round frees nothing
  // because the blob is still used elsewhere.
  while (total > limit) {
    std::size_t largest = notes.size();
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (notes[i].versions.size() <= 1) continue;
      if (largest == notes.size() || sizes[i] > sizes[largest]) largest = i;
    }
    if (largest == notes.size()) break;  // only newest versions left
    auto& versions = notes[largest].versions;
    // Copied, since the erase below destroys the version that holds the string.
    const std::string blob = versions.front().blob;
    versions.erase(versions.begin());
    changed[largest] = true;
    const bool still_in_note = std::any_of(versions.begin(), versions.end(),
                                           [&](const HistoryVersion& v) { return v.blob == blob; });
    // The min keeps the unsigned subtraction from wrapping below zero.
    if (!still_in_note) sizes[largest] -= std::min(sizes[largest], size_of(blob_sizes, blob));
    if (--references[blob] == 0) total -= std::min(total, size_of(blob_sizes, blob));
  }

  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (changed[i]) out.push_back(i);
  return out;
}

}  // namespace scrivlet
