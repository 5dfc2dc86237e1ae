// The updater's two HTTP transfers over libcurl: the manifest as text, and the package streamed
// into an open file with progress. Only http and https, redirects followed, TLS verified.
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

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::uint64_t chunk)> chunk;
};

// Writes the package's bytes to `fd`. A status outside 200-299 fails with "Download request
// failed with status: " and the status; a transfer cut short fails too.
Status download_to(const std::string& url, int fd, const DownloadEvents& events);

}  // namespace scrivlet::update
