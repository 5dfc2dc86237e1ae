/*
 * Checks text for well-formed UTF-8, looks for watched code points in it and counts its UTF-16
 * units. scan_utf8 takes the vector verdict when there is one and then searches in a second pass;
 * otherwise the scalar loop validates, decodes and looks in one pass. Validity has to be settled
 * before next_watched runs, because it reads the bytes after a lead without checking them.
 */
#include "core/search/utf8_scan.h"

#include <cstring>
#include <optional>

#include "core/search/byte_search.h"
#include "core/search/search_fold.h"
#include "core/search/utf8_check_simd.h"

namespace scrivlet {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Skips ASCII bytes sixteen at a time; answers the index of the first byte that is not ASCII
// (or `n`).
std::size_t skip_ascii(const unsigned char* s, std::size_t i, std::size_t n) {
  while (i + 16 <= n) {
    std::uint64_t a, b;
    // memcpy reads eight bytes from any address, aligned or not.
    std::memcpy(&a, s + i, 8);
    std::memcpy(&b, s + i + 8, 8);
    // One set top bit among the sixteen bytes ends the fast loop; the byte loop below then finds
    // which one it was.
    if (((a | b) & 0x8080808080808080ULL) != 0) break;
    i += 16;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

}  // namespace

Utf8Scan scan_utf8(std::string_view bytes, const CodePointSet* watch) {
  Utf8Scan scan;
  // The condition asks whether there is an answer, not what it is: a verdict of false also enters
  // and returns.
  if (const std::optional<bool> valid = utf8_valid_simd(bytes)) {
    scan.valid = *valid;
    if (scan.valid && watch != nullptr) scan.watched = next_watched(bytes, 0, *watch) != kNotFound;
    return scan;
  }
  return scan_utf8_scalar(bytes, watch);
}

// `watched` counts only together with `valid`: a hit before a malformed byte leaves it true here,
// while scan_utf8's vector path leaves it false for malformed text.
Utf8Scan scan_utf8_scalar(std::string_view bytes, const CodePointSet* watch) {
  Utf8Scan scan;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Cleared at the first hit, after which characters are only validated. It also keeps a null
  // `watch` from being used.
  bool look = watch != nullptr;
  std::size_t i = 0;
  for (;;) {
    i = skip_ascii(s, i, n);
    // The only exit for valid text; a run that reaches the end comes back through here too.
    if (i >= n) return scan;
    // A run of non-ASCII characters, one at a time; three-byte ones (CJK) first.
    while (i < n) {
      const unsigned char b0 = s[i];
      char32_t cp;
      if (b0 < 0x80) {
        break;
      } else if ((b0 & 0xF0) == 0xE0) {
        // The length test comes first, so a sequence cut off by the end is refused before its
        // missing bytes are read.
        if (i + 2 >= n || !is_continuation(s[i + 1]) || !is_continuation(s[i + 2]) ||
            (b0 == 0xE0 && s[i + 1] < 0xA0) ||  // overlong
            (b0 == 0xED && s[i + 1] > 0x9F)) {  // surrogate
          scan.valid = false;
          return scan;
        }
        // E2 82 AC gives 2000 | 80 | 2C = U+20AC.
        cp = (static_cast<char32_t>(b0 & 0x0F) << 12) |
             (static_cast<char32_t>(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        i += 3;
      } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (i + 1 >= n || !is_continuation(s[i + 1])) {
          scan.valid = false;
          return scan;
        }
        cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
      } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (i + 3 >= n || !is_continuation(s[i + 1]) || !is_continuation(s[i + 2]) ||
            !is_continuation(s[i + 3]) || (b0 == 0xF0 && s[i + 1] < 0x90) ||
            (b0 == 0xF4 && s[i + 1] > 0x8F)) {  // overlong, or past U+10FFFF
          scan.valid = false;
          return scan;
        }
        cp = (static_cast<char32_t>(b0 & 0x07) << 18) |
             (static_cast<char32_t>(s[i + 1] & 0x3F) << 12) |
             (static_cast<char32_t>(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        i += 4;
      } else {
        // What is left is 80..C1 and F5..FF: a stray continuation, a lead that could only be
        // overlong, or one past the Unicode range.
        scan.valid = false;
        return scan;
      }
      if (look && watch->has(cp)) {
        scan.watched = true;
        look = false;
      }
    }
  }
}

std::size_t next_watched(std::string_view text, std::size_t from, const CodePointSet& watch) {
  // With ASCII members nearly any byte could start a match, so every character is decoded in turn.
  if (watch.has_ascii()) {
    for (std::size_t i = from; i < text.size(); i += decode_utf8(text, i).length) {
      if (watch.has(decode_utf8(text, i).code_point)) return i;
    }
    return kNotFound;
  }
  // Only the code points whose first byte some member shares are looked at; a three-byte one
  // (CJK punctuation, full-width forms) by its block of 64 first, then by itself.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  return next_lead_if(text, from, watch.leads(), [&](std::size_t i) {
    const unsigned char b0 = s[i];
    if (b0 >= 0xE0 && b0 < 0xF0) {
      // The block is the code point without its low six bits: E3 80 82 gives block C0, then C0 <<
      // 6 | 2 = U+3002.
      const std::uint32_t block = (static_cast<std::uint32_t>(b0 & 0x0F) << 6) | (s[i + 1] & 0x3FU);
      return watch.block_has(block) && watch.has((block << 6) | (s[i + 2] & 0x3FU));
    }
    return watch.has(decode_utf8(text, i).code_point);
  });
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    // Leads from F0 start code points above U+FFFF, which take a surrogate pair; every other
    // character takes one unit.
    units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace scrivlet
