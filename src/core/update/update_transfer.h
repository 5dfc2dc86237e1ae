// The updater's two HTTP transfers over libcurl: the manifest as text, and the package streamed
// into an open file with progress. TLS verified; redirects are followed only to https, or, for an
// address that is itself plain http (a server on this machine, for tests), to http or https.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/common/result.h"

namespace scrivlet::update {

struct TextAnswer {
  long status = 0;
  std::optional<std::string> content_type;
  std::string body;
};

// Answers whatever status the server gave; fails only when no answer arrived.
Result<TextAnswer> fetch_text(const std::string& url);

// The largest package accepted: the program is a few MB.
inline constexpr std::uint64_t kMaxPackageBytes = 64ULL << 20;

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::uint64_t chunk)> chunk;
};

// Writes the package's bytes to `fd`. A status outside 200-299 fails with "Download request
// failed with status: " and the status; a transfer cut short fails too. A package larger than
// `max_bytes` (by its Content-Length, or as it arrives) is refused before or as soon as it goes
// past the limit, and so is one that the file system has no room for.
Status download_to(const std::string& url, int fd, const DownloadEvents& events,
                   std::uint64_t max_bytes = kMaxPackageBytes);

}  // namespace scrivlet::update
