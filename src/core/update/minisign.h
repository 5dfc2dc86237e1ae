// Minisign keys and signatures, in the file formats of the minisign tool, on top of libsodium
// (Ed25519 signatures, BLAKE2b hashes, scrypt for password-protected secret keys).
//
// A public key file is "untrusted comment: ...\n" followed by base64("Ed" key_id[8] pk[32]).
// A signature file is an untrusted comment line, base64(alg[2] key_id[8] sig[64]), a
// "trusted comment: " line and base64(global_sig[64]). alg "ED" signs the BLAKE2b-512 hash of
// the file, the legacy "Ed" the file itself; the global signature covers sig[64] followed by the
// trusted comment, so the comment can't be changed either.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet::update {

using KeyId = std::array<std::uint8_t, 8>;

// The legacy "Ed" form signs the file itself, so verifying it holds the file in memory: larger
// files are refused.
inline constexpr std::uint64_t kLegacySignedLimit = 64ULL << 20;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct SecretKey {
  KeyId key_id{};
  std::array<std::uint8_t, 64> key{};  // libsodium's Ed25519 secret key (seed and public key)
  ~SecretKey();                        // wipes the key
};

struct Signature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Accepts the public key file's text, that text as one base64 block (the 152-character
// setting), or the bare base64 key line.
Result<PublicKey> parse_public_key(std::string_view text);
// Accepts the signature file's text or that text as one base64 block (the manifest's form).
Result<Signature> parse_signature(std::string_view text);
// The secret key file's text; `password` decrypts a protected key and is ignored otherwise.
Result<SecretKey> parse_secret_key(std::string_view text, std::string_view password);

// Checks `signature` of the file at `path` against `key`: key id, the file's signature and the
// global signature over the trusted comment. Answers the trusted comment.
Result<std::string> verify_file(const PublicKey& key, const Signature& signature,
                                const std::string& path);

// Signs the file at `path` the way "minisign -S" does (prehashed), answering the signature
// file's text.
Result<std::string> sign_file(const SecretKey& key, const std::string& path,
                              std::string_view trusted_comment, std::string_view untrusted_comment);

// The public key file's text for `key`, as "minisign -G" writes it.
std::string public_key_file_text(const PublicKey& key);
// The public half of a secret key.
PublicKey public_key_of(const SecretKey& key);

// Standard base64 with padding, and its strict inverse.
std::string base64_encode(std::string_view bytes);
Result<std::string> base64_decode(std::string_view text);

// The value of a tab-separated "name:value" field of a trusted comment, or empty.
std::string trusted_comment_field(std::string_view comment, std::string_view name);

}  // namespace scrivlet::update
