// The release manifest "/updates/latest.json": the new version, its notes and date, and per
// platform the package's address and minisign signature.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet::update {

// This build's entries in the manifest's `platforms`, the most specific first: the program
// itself ("bin") for Linux on x86-64.
inline constexpr std::string_view kPlatformKeys[] = {"linux-x86_64-bin", "linux-x86_64"};

struct Release {
  std::string version;  // semantic form, "1.0.4-0.1"
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// Reads the manifest answered with `content_type` (absent when the server named none). An HTML
// page, a body that is not a JSON object, or a missing member fails with its own text.
Result<Release> parse_manifest(std::string_view body, const std::optional<std::string>& content_type,
                               std::span<const std::string_view> platform_keys = kPlatformKeys);

}  // namespace scrivlet::update
