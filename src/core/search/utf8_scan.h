// One pass over a file's bytes before it is searched: is it UTF-8, and does it hold one of the
// code points a case-insensitive search watches for (see search_fold.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scrivlet {

struct Utf8Scan {
  bool valid = true;
  // Some code point of the watched set occurs (only looked for when a set is given).
  bool watched = false;
};

class CodePointSet;

Utf8Scan scan_utf8(std::string_view bytes, const CodePointSet* watch);

// The start of the first code point of `watch` at or after `from` (a code point start) in
// valid UTF-8 `text`, or kNotFound (byte_search.h).
std::size_t next_watched(std::string_view text, std::size_t from, const CodePointSet& watch);
// The same, one character at a time (where the processor lacks the vector instructions).
Utf8Scan scan_utf8_scalar(std::string_view bytes, const CodePointSet* watch);

struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};

// The code point starting at `i` of valid UTF-8.
inline Utf8Char decode_utf8(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto at = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
  };
  if (b0 < 0x80) return {b0, 1};
  if (b0 < 0xE0) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | at(1), 2};
  if (b0 < 0xF0) return {(static_cast<char32_t>(b0 & 0x0F) << 12) | (at(1) << 6) | at(2), 3};
  return {(static_cast<char32_t>(b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3), 4};
}

// UTF-16 code units of valid UTF-8 text: what the page counts positions in.
std::size_t utf16_length(std::string_view text);

}  // namespace scrivlet
