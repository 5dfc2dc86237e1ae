#include "core/files/text_encoding.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace scrivlet {
namespace {

struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFreeDeleter>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t utf8_sequence_length(char lead_char) {
  const auto lead = static_cast<unsigned char>(lead_char);
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The length (at least 1, or 0 when it is in fact whole) of the ill-formed sequence starting at
// `bytes`, which does not begin with a well-formed character: a lead byte followed by the
// continuation bytes that fit it.
size_t maximal_invalid_subpart(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  size_t length = 0;                      // length of a whole character with this lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;  // a continuation byte or a byte that never starts a character
  }
  size_t taken = 1;
  while (taken < length && taken < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[taken]);
    if (b < low || b > high) break;
    low = 0x80;
    high = 0xBF;
    ++taken;
  }
  return taken == length ? 0 : taken;
}

// Whether `text` is valid UTF-8 of ASCII characters other than NUL and of characters from blocks
// that have no letter case: CJK symbols, kana, ideographs, Yi, Hangul and compatibility
// ideographs (U+2E80 to U+A4CF, U+AC00 to U+D7FF, U+F900 to U+FAFF). Lower-casing such a text
// changes its ASCII letters only.
bool ascii_or_caseless_cjk(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b == 0) return false;
      ++i;
      continue;
    }
    // Only three-byte sequences reach these blocks.
    if ((b & 0xF0) != 0xE0 || i + 2 >= text.size()) return false;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
    const unsigned cp = ((b & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    const bool caseless = (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7FF) ||
                          (cp >= 0xF900 && cp <= 0xFAFF);
    if (!caseless) return false;
    i += 3;
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  // GLib counts a NUL byte as invalid; UTF-8 does not.
  for (;;) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(bytes.data(), bytes.size(), &end)) return true;
    if (*end != '\0') return false;
    bytes.remove_prefix(static_cast<size_t>(end - bytes.data()) + 1);
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Copy the longest valid run in one go (GLib stops at a NUL, which is valid text).
    const gchar* end = nullptr;
    g_utf8_validate_len(bytes.data() + i, bytes.size() - i, &end);
    const auto valid = static_cast<size_t>(end - (bytes.data() + i));
    out.append(bytes.substr(i, valid));
    i += valid;
    if (i == bytes.size()) break;
    if (bytes[i] == '\0') {
      out.push_back('\0');
      ++i;
      continue;
    }
    // One U+FFFD for the maximal subpart of an ill-formed sequence: the lead byte and the
    // continuation bytes that could still have completed it.
    const size_t bad = maximal_invalid_subpart(bytes.substr(i));
    if (bad == 0) {  // a whole character GLib declined: keep it
      out.append(bytes.substr(i, utf8_sequence_length(bytes[i])));
      i += utf8_sequence_length(bytes[i]);
      continue;
    }
    i += bad;
    out.append("\xEF\xBF\xBD");
  }
  return out;
}

std::string unicode_lower(std::string_view text) {
  // Names of ASCII and CJK characters, the common case for notes, need no table.
  if (ascii_or_caseless_cjk(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  const std::string valid = utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  // GLib's lower-casing stops at a NUL, so each NUL-free piece is lowered on its own.
  size_t start = 0;
  for (;;) {
    size_t nul = valid.find('\0', start);
    size_t end = nul == std::string::npos ? valid.size() : nul;
    GString_ low(g_utf8_strdown(valid.data() + start, static_cast<gssize>(end - start)));
    out += low.get();
    if (nul == std::string::npos) break;
    out.push_back('\0');
    start = nul + 1;
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8_lossy(bytes);
}

}  // namespace scrivlet
