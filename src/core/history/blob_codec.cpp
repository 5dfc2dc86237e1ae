#include "core/history/blob_codec.h"

#include <zstd.h>

namespace scrivlet {
namespace {

// Fast enough for a large note on every save, and text still shrinks to a fraction.
constexpr int kLevel = 3;

}  // namespace

std::string compress_content(std::string_view text) {
  std::string frame(ZSTD_compressBound(text.size()), '\0');
  const std::size_t n = ZSTD_compress(frame.data(), frame.size(), text.data(), text.size(), kLevel);
  // Only a destination that is too small fails, and the bound rules that out.
  frame.resize(ZSTD_isError(n) ? 0 : n);
  return frame;
}

Result<std::string> decompress_content(std::string_view frame, std::uint64_t max_bytes) {
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) {
    return fail("not a stored content");
  }
  if (size > max_bytes) return fail("stored content too large");
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t n = ZSTD_decompress(text.data(), text.size(), frame.data(), frame.size());
  if (ZSTD_isError(n)) return fail(ZSTD_getErrorName(n));
  if (n != text.size()) return fail("stored content is cut short");
  return text;
}

}  // namespace scrivlet
