// Small UTF-8 helpers shared by the host commands and the page protocol.
#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

// The bytes as UTF-8 text, each maximal ill-formed subpart replaced by one U+FFFD (the usual
// lossy conversion, so names read the same as in other programs). NUL bytes are kept.
std::string utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Full Unicode lower-casing of UTF-8 text.
std::string unicode_lower(std::string_view text);

// Percent-decodes a URL path; decoded bytes that are not valid UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace scrivlet
