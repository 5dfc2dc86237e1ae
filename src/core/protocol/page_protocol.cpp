/*
 * Turns a request path into an asset key, names a content type for a key, builds the policy header
 * and unpacks Brotli data. The functions share no state. Asset lookup goes through the has_key
 * callback, so the path logic does not depend on how assets are stored.
 */
#include "core/protocol/page_protocol.h"

#include <brotli/decode.h>

#include <array>
#include <utility>
#include <vector>

#include "core/protocol/page_policy.h"
#include "core/files/text_encoding.h"

namespace scrivlet {

static_assert(kBasePagePolicy.find(kUpdateServerOrigin) != std::string_view::npos,
              "the page may reach the update server");

std::string base_content_security_policy() { return std::string(kBasePagePolicy); }

std::string resolve_asset_key(std::string_view request_path,
                              const std::function<bool(std::string_view)>& has_key) {
  std::string_view p = request_path;
  // This runs before decoding, so a trailing "%2F" is not cut here; it becomes an empty component
  // that the loop below drops.
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string decoded = percent_decode_lossy(p);
  std::string_view rest = decoded;
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) rest = "index.html";

  // Components as a path sees them: empty and "." components vanish.
  std::string key;
  size_t start = 0;
  // Each pass takes the text up to the next "/", so "a//./b" becomes "/a/b". Since start ends at
  // one past a separator or the end, the loop also finishes after a trailing "/".
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  // Reached by paths made only of slashes and dots, such as "/./".
  if (key.empty()) key = "/index.html";

  // For "/notes" this asks for "/notes", "/notes.html" and "/notes/index.html", and the first hit
  // wins.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (has_key(candidate)) return candidate;
  }
  // Returned without asking has_key, so the caller may still find no asset under it.
  return "/index.html";
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
      {".map", "application/json"},
  }};
  size_t slash = key.rfind('/');
  size_t dot = key.rfind('.');
  // The dot must lie in the last component: "/v1.2/readme" has no extension and gets "text/plain".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext;
    for (char c : key.substr(dot)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const auto& [suffix, type] : kTypes) {
      if (ext == suffix) return type;
    }
  }
  return "text/plain";
}

std::string content_security_policy_for(std::span<const std::string_view> shell_digests,
                                        std::string_view document_sources) {
  std::string policy = base_content_security_policy();
  // CSP ignores a repeated directive, so this one takes effect only while the base policy has no
  // script-src of its own.
  policy += "; script-src 'self'";
  for (std::string_view d : shell_digests) {
    if (d.empty()) continue;
    policy += ' ';
    policy += d;
  }
  if (!document_sources.empty()) {
    policy += ' ';
    policy += document_sources;
  }
  return policy;
}

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size,
                                      std::size_t decoded_size) {
  std::string out(decoded_size, '\0');
  size_t out_size = decoded_size;
  BrotliDecoderResult r =
      BrotliDecoderDecompress(size, data, &out_size, reinterpret_cast<uint8_t*>(out.data()));
  // out_size goes in as the capacity and comes back as the bytes written. A longer stream fails
  // for lack of room, while a shorter one succeeds and is caught by the size comparison.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || out_size != decoded_size) {
    return fail("corrupt asset: Brotli stream did not decode to its recorded size");
  }
  return out;
}

}  // namespace scrivlet
