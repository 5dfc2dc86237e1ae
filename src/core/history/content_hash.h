// Content hashes for the note history: BLAKE2b (libsodium's generic hash) as lower-case hex. A
// version's content is stored once under its hash; a note's index under the hash of its path.
#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

// 64 hex digits: names a stored content.
std::string content_hash(std::string_view bytes);

// 32 hex digits: names a note's index by its path.
std::string path_key(std::string_view path);

// Whether `text` is `digits` lower-case hex digits.
bool is_hex_name(std::string_view text, std::size_t digits);

}  // namespace scrivlet
