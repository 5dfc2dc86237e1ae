// How a request of the page protocol becomes an asset-table key, and what it is answered with.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

inline constexpr std::string_view kPageScheme = "scrivlet";
inline constexpr std::string_view kPageOrigin = "scrivlet://localhost";
inline constexpr std::string_view kPageStartUri = "scrivlet://localhost/index.html";

// The policy the page runs under; the shell appends its own script digests to it.
inline constexpr std::string_view kUpdateServerOrigin = "https://updates.scrivlet.app";
std::string base_content_security_policy();

// Request path -> table key: one trailing "/" dropped, percent-decoded (bad UTF-8 becomes
// U+FFFD), one leading "/" dropped, empty meaning "index.html"; then the key itself, the key
// with ".html", the key with "/index.html", and finally "/index.html".
std::string resolve_asset_key(std::string_view request_path,
                              const std::function<bool(std::string_view)>& has_key);

// Content type for a served key, chosen by its extension.
std::string_view content_type_for(std::string_view key);

// The policy header of an HTML document: the base policy plus a script-src that admits the
// shell's injected scripts and the document's own inline scripts and styles by digest.
std::string content_security_policy_for(std::span<const std::string_view> shell_digests,
                                        std::string_view document_sources);

// Decompresses one Brotli stream whose decoded size is known.
Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size,
                                      std::size_t decoded_size);

}  // namespace scrivlet
