/*
 * Converts between UTF-8 bytes and code points, one character per call and without state. A caller
 * walks a text by adding the returned length to its position, which must be below the text's size
 * on each call. Malformed input yields length 1, so such a walk still advances and can copy the
 * byte unchanged.
 */
#include "core/clip/utf8_scan.h"

#include <string>

namespace scrivlet {

Utf8Char decode_utf8_at(std::string_view text, std::size_t at) {
  // Lies above 0x10FFFF, so it cannot be mistaken for a decoded character.
  constexpr char32_t kMalformed = 0xFFFFFFFF;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return {kMalformed, 1};
  }
  if (at + length > text.size()) return {kMalformed, 1};
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byte(at + i);
    if ((next & 0xC0u) != 0x80u) return {kMalformed, 1};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3Fu);
  }
  // The minimum rejects overlong forms: E0 80 AF would give 0x2F, which belongs in one byte.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {kMalformed, 1};
  }
  return {value, length};
}

// Does not check its argument for surrogates or range. As an example, 0xE9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
  auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

}  // namespace scrivlet
