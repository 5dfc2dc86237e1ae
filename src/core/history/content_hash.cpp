/*
 * One template makes both hashes, differing only in digest length: 32 bytes print as 64 hex
 * digits, 16 as 32.
 */
#include "core/history/content_hash.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace scrivlet {
namespace {

template <std::size_t N>
std::string generic_hash_hex(std::string_view bytes) {
  static_assert(N >= crypto_generichash_BYTES_MIN && N <= crypto_generichash_BYTES_MAX);
  std::array<unsigned char, N> digest{};
  // No key is given, so equal bytes get the same name in each run.
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  // sodium_bin2hex also writes a closing NUL, which needs the extra byte and is dropped again
  // below.
  std::string hex(N * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

}  // namespace

std::string content_hash(std::string_view bytes) { return generic_hash_hex<32>(bytes); }

std::string path_key(std::string_view path) { return generic_hash_hex<16>(path); }

bool is_hex_name(std::string_view text, std::size_t digits) {
  return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace scrivlet
