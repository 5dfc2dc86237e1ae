// The stored contents: "<hash>.zst" in the history's content folder, each a compressed text
// named by the hash of its content, so that a text kept many times is stored once.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// Stores `content` under `hash` unless a content of that hash is already there.
Status put_blob(const std::string& folder, const std::string& hash, std::string_view content);

// The content stored under `hash`, checked against its hash.
Result<std::string> get_blob(const std::string& folder, const std::string& hash);

// The size on disk of every stored content, by hash.
std::map<std::string, std::uint64_t> blob_sizes(const std::string& folder);

// Removes the stored contents whose hash is not in `keep`.
void remove_blobs_except(const std::string& folder, const std::set<std::string>& keep);

}  // namespace scrivlet
