/*
 * Reads, checks and writes minisign public keys, secret keys and signatures, with libsodium doing
 * the cryptography. The parse functions turn text into fixed-size fields after checking every
 * decoded length, and verify_file and sign_file work on those fields. A signature has two parts:
 * one over the file or its hash, and a global one over the first signature and the trusted
 * comment. The second therefore has to be made after the first. Expected failures come back as a
 * Result with a message.
 */
#include "core/update/minisign.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/common/system_error.h"

namespace scrivlet::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// Ends in a space, unlike kUntrusted, because it is cut off to get the comment and the signed
// comment does not include that space.
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kHashBytes = crypto_generichash_BYTES_MAX;  // BLAKE2b-512

// sodium_init answers 0 the first time, 1 if it was already done and a negative number on failure.
// The static runs it once and keeps the outcome.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The lines are views into `text`, which must outlive them. Empty lines in between are kept, so
// positions hold, but a final newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// strchr also matches the terminator of its own string, so NUL bytes at either end are removed
// along with white space.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::strchr(" \t\r\n", text.front()) != nullptr) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t\r\n", text.back()) != nullptr) text.remove_suffix(1);
  return text;
}

// The text itself when it already is a minisign file, else the file its base64 block encodes.
Result<std::string> file_text_of(std::string_view text) {
  // A plain file is recognised by its first words. Anything else has to decode as base64, and the
  // caller checks what comes out.
  const std::string_view t = trimmed(text);
  if (t.starts_with(kUntrusted)) return std::string(t);
  auto decoded = base64_decode(t);
  if (!decoded) return fail(decoded.error());
  return *decoded;
}

// Copies exactly N bytes without looking at the length of `from`; callers check the decoded size
// first.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& into, std::string_view from) {
  std::memcpy(into.data(), from.data(), N);
}

// The key id as minisign writes it: the little-endian number in upper-case hex, without leading
// zeros, so that a public key file we write is the tool's own, byte for byte.
std::string key_id_text(const KeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Runs from the last byte, the most significant, to the first. The decrement inside the
  // condition lets the unsigned index stop after 0. An id of 0A 01 followed by zeros becomes 10A.
  for (std::size_t i = id.size(); i-- > 0;) {
    text += kHex[id[i] >> 4];
    text += kHex[id[i] & 15];
  }
  const std::size_t first = text.find_first_not_of('0');
  // An id of nothing but zeros still gets one digit.
  return first == std::string::npos ? "0" : text.substr(first);
}

// The line decodes to 42 bytes: the two letters Ed, the 8-byte key id and the 32-byte Ed25519 key.
Result<PublicKey> public_key_from_line(std::string_view line) {
  auto raw = base64_decode(trimmed(line));
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) {
    return fail("the update public key is not a minisign public key");
  }
  PublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

// Streams the file through BLAKE2b-512.
Result<std::array<std::uint8_t, kHashBytes>> hash_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(system_message(errno));
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  std::vector<char> buffer(1 << 16);
  // The last read usually comes up short and sets the end and fail flags, yet gcount still tells
  // how many bytes arrived. They are hashed before the loop looks at the stream again.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n > 0) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), n);
    }
  }
  // Reaching the end sets the fail flag as well, so only `bad` tells a real read error from a
  // finished file.
  if (in.bad()) return fail(system_message(errno));
  std::array<std::uint8_t, kHashBytes> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

Result<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(system_message(errno));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(system_message(errno));
  return bytes;
}

// What the global signature covers: the 64 raw signature bytes, then the comment with neither
// prefix nor newline. This ties the comment to one signature, so it cannot be moved to another.
// Signing and verifying both build it here and so agree.
std::string global_message(const Signature& s) {
  std::string message(reinterpret_cast<const char*>(s.signature.data()), s.signature.size());
  return message + s.trusted_comment;
}

}  // namespace

// sodium_memzero is not optimised away, as a plain memset before the end of an object's life may
// be.
SecretKey::~SecretKey() { sodium_memzero(key.data(), key.size()); }

std::string base64_encode(std::string_view bytes) {
  sodium_ready();
  // The computed length includes a terminating NUL, which the resize below drops: 3 bytes need 5
  // characters here and leave 4.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Strict: no characters are skipped, not even white space, so callers trim first. The output
// buffer is as long as the text, which is enough because decoding shrinks it.
Result<std::string> base64_decode(std::string_view text) {
  sodium_ready();
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports success even when it stopped early at a foreign
  // character. Comparing `end` with the end of the text turns that into a failure.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("not valid base64 text");
  }
  bytes.resize(length);
  return bytes;
}

// Finds a value in a comment of tab-separated name:value fields; the first match wins. With the
// name file, "timestamp:5\tfile:a.bin" gives a.bin. A missing field and an empty value both give
// an empty string.
std::string trusted_comment_field(std::string_view comment, std::string_view name) {
  while (!comment.empty()) {
    const std::size_t tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    // The length test keeps the index inside the field, and the colon test keeps the name file
    // from matching a field called filename.
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      return std::string(field.substr(name.size() + 1));
    }
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  return {};
}

// Accepts the key line alone, the two-line key file, or that file as one base64 block. The bare
// line is tried first; a whole encoded file fails there, as it does not decode to 42 bytes
// starting with Ed, and goes on to the next form.
Result<PublicKey> parse_public_key(std::string_view text) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return fail("no update public key is configured");
  if (!t.starts_with(kUntrusted)) {
    // The bare key line, or the key file as one base64 block.
    if (auto bare = public_key_from_line(t)) return bare;
  }
  auto file = file_text_of(t);
  if (!file) return fail("the update public key is not a minisign public key");
  // These views point into `file`, which has to stay alive until the key line is parsed.
  const auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    return fail("the update public key is not a minisign public key");
  }
  return public_key_from_line(lines[1]);
}

// Expects four lines in order: untrusted comment, signature, trusted comment, global signature. It
// checks only the form; nothing here shows that the signature or the comment is genuine until
// verify_file has run.
Result<Signature> parse_signature(std::string_view text) {
  auto file = file_text_of(text);
  const std::string invalid = "the signature is not a minisign signature";
  if (!file) return fail(invalid);
  const auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail(invalid);
  }
  auto raw = base64_decode(trimmed(lines[1]));
  auto global = base64_decode(trimmed(lines[3]));
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature; the global
  // signature is 64 alone. The sizes are checked before any field is cut out.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) return fail(invalid);
  Signature s;
  // The letters differ only in case: ED signs the BLAKE2b hash of the file, Ed the file itself.
  const std::string_view alg = std::string_view(*raw).substr(0, 2);
  if (alg == "ED") {
    s.prehashed = true;
  } else if (alg == "Ed") {
    s.prehashed = false;
  } else {
    return fail("the signature uses an unknown algorithm");
  }
  copy_bytes(s.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(s.signature, std::string_view(*raw).substr(10, 64));
  // Not trimmed on its own, since every byte of it takes part in the global signature.
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_bytes(s.global_signature, *global);
  return s;
}

// The 158 bytes are three 2-byte algorithm names, a 32-byte salt at 6, two 8-byte limits at 38 and
// 46, and from 54 the 104 bytes of key id, key and checksum. With the Sc form those 104 are
// encrypted under the password.
Result<SecretKey> parse_secret_key(std::string_view text, std::string_view password) {
  if (!sodium_ready()) return fail("the cryptography library failed to start");
  const auto lines = lines_of(trimmed(text));
  const std::string invalid = "not a minisign secret key";
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return fail(invalid);
  auto raw = base64_decode(trimmed(lines[1]));
  if (!raw || raw->size() != 158) return fail(invalid);
  // The algorithm views and `keynum` all point into this buffer, so they are usable only until it
  // is wiped below.
  std::string& bytes = *raw;
  const std::string_view sig_alg = std::string_view(bytes).substr(0, 2);
  const std::string_view kdf_alg = std::string_view(bytes).substr(2, 2);
  if (sig_alg != "Ed" || std::string_view(bytes).substr(4, 2) != "B2") return fail(invalid);
  auto* keynum = reinterpret_cast<unsigned char*>(bytes.data() + 54);  // id, key, checksum
  constexpr std::size_t kKeynumBytes = 104;
  if (kdf_alg == "Sc") {
    const auto* salt = reinterpret_cast<const unsigned char*>(bytes.data() + 6);
    std::uint64_t ops = 0;
    std::uint64_t mem = 0;
    // Both limits are little-endian, so the highest byte goes in first: 00 00 10 followed by zeros
    // is 0x100000.
    for (int i = 7; i >= 0; --i) {
      ops = (ops << 8) | static_cast<unsigned char>(bytes[38 + static_cast<std::size_t>(i)]);
      mem = (mem << 8) | static_cast<unsigned char>(bytes[46 + static_cast<std::size_t>(i)]);
    }
    std::array<unsigned char, kKeynumBytes> stream{};
    // The limits come from the file because the same password gives the same stream only with the
    // salt and limits used when the key was written.
    if (crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), password.data(),
                                           password.size(), salt, ops,
                                           static_cast<std::size_t>(mem)) != 0) {
      return fail("cannot derive the key from the password (out of memory?)");
    }
    // Decrypts in place by XOR, so the plain key exists only in `bytes`, which is wiped later. A
    // wrong password gives no error here, just wrong bytes.
    for (std::size_t i = 0; i < kKeynumBytes; ++i) keynum[i] ^= stream[i];
    sodium_memzero(stream.data(), stream.size());
  } else if (kdf_alg != std::string_view("\0\0", 2)) {
    return fail(invalid);
  }
  // The checksum covers the algorithm, the key id and the key: a wrong password shows here.
  std::array<unsigned char, 32> checksum{};
  std::string summed(sig_alg);
  summed.append(reinterpret_cast<const char*>(keynum), 72);
  crypto_generichash(checksum.data(), checksum.size(),
                     reinterpret_cast<const unsigned char*>(summed.data()), summed.size(), nullptr,
                     0);
  sodium_memzero(summed.data(), summed.size());
  // An unprotected key may carry no checksum at all (all zero bytes).
  const std::array<unsigned char, 32> none{};
  // The exemption needs the unencrypted form; an Sc key must always match its checksum.
  const bool unchecked = kdf_alg != "Sc" && sodium_memcmp(none.data(), keynum + 72, 32) == 0;
  const bool summed_ok = unchecked || sodium_memcmp(checksum.data(), keynum + 72, 32) == 0;
  // Filled before the verdict, but returned only if both checks pass; on failure its destructor
  // wipes it.
  SecretKey key;
  std::memcpy(key.key_id.data(), keynum, 8);
  std::memcpy(key.key.data(), keynum + 8, 64);
  // Comes after the last use of `keynum` and the algorithm views, which read zeros from here on.
  sodium_memzero(bytes.data(), bytes.size());
  // The key's public half must follow from its seed: a damaged key is refused, not used.
  std::array<unsigned char, 32> derived_public{};
  std::array<unsigned char, 64> derived_secret{};
  // A libsodium secret key is the 32-byte seed followed by the 32-byte public key, so the first
  // half is enough to compute the second again.
  crypto_sign_seed_keypair(derived_public.data(), derived_secret.data(), key.key.data());
  sodium_memzero(derived_secret.data(), derived_secret.size());
  const bool consistent = sodium_memcmp(derived_public.data(), key.key.data() + 32, 32) == 0;
  if (!summed_ok || !consistent) return fail("wrong password, or the secret key file is damaged");
  return key;
}

// Returns the trusted comment, and only once both signatures have passed with the same key, so a
// caller can rely on its fields after success.
Result<std::string> verify_file(const PublicKey& key, const Signature& signature,
                                const std::string& path) {
  if (!sodium_ready()) return fail("the cryptography library failed to start");
  // Comparing ids first gives a clear message for a changed key. Equal ids prove nothing yet; the
  // signature checks decide.
  if (signature.key_id != key.key_id) {
    return fail("the package was signed with another key (key id " + key_id_text(signature.key_id) +
                ", expected " + key_id_text(key.key_id) + ")");
  }
  // Starts as a failure: only a zero from libsodium counts as valid.
  int verdict = -1;
  if (signature.prehashed) {
    auto hash = hash_file(path);
    if (!hash) return fail("cannot read the package: " + hash.error());
    verdict = crypto_sign_verify_detached(signature.signature.data(), hash->data(), hash->size(),
                                          key.key.data());
  } else {
    // The legacy form signs the whole file, which must be read into memory at once: only a
    // file of a package's size is.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
      return fail("cannot read the package: " + system_message(errno));
    // Tested before read_whole, so an oversized file is refused without allocating memory for it.
    if (static_cast<std::uint64_t>(info.st_size) > kLegacySignedLimit) {
      return fail("the package is too large for its legacy signature form");
    }
    auto bytes = read_whole(path);
    if (!bytes) return fail("cannot read the package: " + bytes.error());
    verdict = crypto_sign_verify_detached(signature.signature.data(),
                                          reinterpret_cast<const unsigned char*>(bytes->data()),
                                          bytes->size(), key.key.data());
  }
  if (verdict != 0) return fail("the package's signature is not valid");
  // Checked second, because its message contains the signature just verified.
  const std::string global = global_message(signature);
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0) {
    return fail("the signature's trusted comment is not valid");
  }
  return signature.trusted_comment;
}

// Writes only the prehashed form, so a file of any size is signed without being held in memory.
// The result is the four-line text that parse_signature reads.
Result<std::string> sign_file(const SecretKey& key, const std::string& path,
                              std::string_view trusted_comment,
                              std::string_view untrusted_comment) {
  if (!sodium_ready()) return fail("the cryptography library failed to start");
  // The file is read by line position, so a newline in a comment would push the signatures onto
  // the wrong lines.
  if (trusted_comment.find('\n') != std::string_view::npos ||
      untrusted_comment.find('\n') != std::string_view::npos) {
    return fail("a comment must be one line");
  }
  auto hash = hash_file(path);
  if (!hash) return fail("cannot read " + path + ": " + hash.error());
  Signature s;
  s.key_id = key.key_id;
  s.trusted_comment = std::string(trusted_comment);
  // The length output may be null, as an Ed25519 signature is always 64 bytes.
  crypto_sign_detached(s.signature.data(), nullptr, hash->data(), hash->size(), key.key.data());
  // Needs s.signature filled in, so it must stay below the first signing call.
  const std::string global = global_message(s);
  crypto_sign_detached(s.global_signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                       key.key.data());
  // Must match what was signed: with Ed here, verify_file would check the signature against the
  // file's bytes instead of its hash.
  std::string raw = "ED";
  raw.append(reinterpret_cast<const char*>(s.key_id.data()), s.key_id.size());
  raw.append(reinterpret_cast<const char*>(s.signature.data()), s.signature.size());
  const std::string global_bytes(reinterpret_cast<const char*>(s.global_signature.data()),
                                 s.global_signature.size());
  return "untrusted comment: " + std::string(untrusted_comment) + "\n" + base64_encode(raw) + "\n" +
         std::string(kTrusted) + std::string(trusted_comment) + "\n" + base64_encode(global_bytes) +
         "\n";
}

// The public key is the second half of the secret one, so it is copied and not computed;
// parse_secret_key has checked that the halves belong together.
PublicKey public_key_of(const SecretKey& key) {
  PublicKey pk;
  pk.key_id = key.key_id;
  std::memcpy(pk.key.data(), key.key.data() + 32, 32);
  return pk;
}

// Builds the two-line file that parse_public_key accepts: 2 + 8 + 32 = 42 bytes, or 56 base64
// characters, under a comment naming the key id.
std::string public_key_file_text(const PublicKey& key) {
  std::string raw = "Ed";
  raw.append(reinterpret_cast<const char*>(key.key_id.data()), key.key_id.size());
  raw.append(reinterpret_cast<const char*>(key.key.data()), key.key.size());
  return "untrusted comment: minisign public key " + key_id_text(key.key_id) + "\n" +
         base64_encode(raw) + "\n";
}

}  // namespace scrivlet::update
