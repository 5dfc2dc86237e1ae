// The page's files, compiled into the executable Brotli-compressed, and the scripts the shell
// injects into every page. The data itself is generated at build time (scrivlet_assets).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace scrivlet {

struct PackedAsset {
  std::string_view key;          // "/index.html", "/brand/tokens.css", ...
  const unsigned char* data;     // Brotli stream
  std::size_t packed_size;       // bytes of the Brotli stream
  std::size_t size;              // bytes once decompressed
  std::string_view csp_sources;  // HTML only: "'sha256-...'" sources of its inline scripts/styles
};

struct InjectedScript {
  std::string_view name;    // file name under src/shell/injected
  std::string_view source;  // script text, run at document start in every page
  std::string_view digest;  // "'sha256-...'" of the text
};

// Generated: sorted by key.
std::span<const PackedAsset> packed_assets();
// Generated: sorted by name; run in this order.
std::span<const InjectedScript> injected_scripts();

// Exact-key lookup in the generated table; null when absent.
const PackedAsset* find_asset(std::string_view key);

}  // namespace scrivlet
