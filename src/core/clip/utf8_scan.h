// Walking UTF-8 text one character at a time, for the white-space functions.
#pragma once

#include <cstddef>
#include <string_view>

namespace scrivlet {

// One decoded character and the bytes it took. A malformed byte decodes as itself with length 1
// and a code point no white-space test accepts.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};

Utf8Char decode_utf8_at(std::string_view text, std::size_t at);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace scrivlet
