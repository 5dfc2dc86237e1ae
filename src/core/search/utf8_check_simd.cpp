/*
 * Tests a whole buffer for well-formed UTF-8 without branching on single characters. Each block is
 * compared with itself shifted by one, two and three bytes, and whatever is wrong is ORed into an
 * error vector that is never cleared, so the verdict is read from it at the end. Blocks must be
 * fed in order, because each leaves its bytes and a mark for an unfinished sequence to the next.
 * The entry point at the bottom picks the 32-byte or the 16-byte loop by what the processor
 * supports; both use the same tables and must be changed together.
 */
#include "core/search/utf8_check_simd.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace scrivlet {

#if defined(__x86_64__)
namespace {

// The error classes a pair of bytes can fall in: (first byte, second byte).
constexpr std::uint8_t kTooShort = 1 << 0;      // lead or ASCII, then lead or ASCII
constexpr std::uint8_t kTooLong = 1 << 1;       // ASCII, then continuation
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0, then 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90.. and above
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED, then A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0 or C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5.. then 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0, then 80..8F
// Not an error by itself: the third and fourth bytes of a sequence look like this too. It has to
// be bit 7, because block() XORs it with a mask of 0x80 bytes.
constexpr std::uint8_t kTwoConts = 1 << 7;      // continuation, then continuation
// Classes that do not depend on the first byte's low nibble. Every entry of the low-nibble table
// includes them, or the AND of the three lookups would lose them.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// Builds a 16-entry lookup table, a0 being the answer for nibble 0. The casts are there because
// the intrinsic takes signed chars and entries such as 0x80 do not fit one.
__attribute__((target("ssse3"))) inline __m128i table(
    std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t a4,
    std::uint8_t a5, std::uint8_t a6, std::uint8_t a7, std::uint8_t a8, std::uint8_t a9,
    std::uint8_t a10, std::uint8_t a11, std::uint8_t a12, std::uint8_t a13, std::uint8_t a14,
    std::uint8_t a15) {
  return _mm_setr_epi8(static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2),
                       static_cast<char>(a3), static_cast<char>(a4), static_cast<char>(a5),
                       static_cast<char>(a6), static_cast<char>(a7), static_cast<char>(a8),
                       static_cast<char>(a9), static_cast<char>(a10), static_cast<char>(a11),
                       static_cast<char>(a12), static_cast<char>(a13), static_cast<char>(a14),
                       static_cast<char>(a15));
}

// State of the 16-byte loop, carried from block to block. It starts as if a block of NULs had come
// before, so a continuation byte at the very start is reported as kTooLong.
struct Checker {
  __m128i error = _mm_setzero_si128();
  __m128i previous = _mm_setzero_si128();
  // Nonzero in some byte when the last block ended inside a sequence. Only an all-ASCII block
  // reads it; other blocks find the break through their own byte pairs.
  __m128i previous_incomplete = _mm_setzero_si128();

  __attribute__((target("ssse3"))) static __m128i high_nibbles(__m128i v) {
    // There is no shift for single bytes, so 16-bit units are shifted and the mask drops the bits
    // that came over from the neighbouring byte: E2 gives 0E.
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
  }

  __attribute__((target("ssse3"))) void block(__m128i input) {
    // The mask collects the top bit of each byte, so zero means that all sixteen are below 0x80.
    if (_mm_movemask_epi8(input) == 0) {
      // All ASCII: fine, unless the block before ended inside a sequence.
      error = _mm_or_si128(error, previous_incomplete);
      // Zeros serve as well as the real bytes: any ASCII byte before the next block gives the same
      // class, kTooLong if a continuation follows and none otherwise.
      previous = _mm_setzero_si128();
      previous_incomplete = _mm_setzero_si128();
      return;
    }
    // Byte k of prev1 is the byte before input[k]; for k = 0 it is the last byte of the previous
    // block.
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    // Each lookup lists the classes its nibble allows, and a class counts only if all three allow
    // it. For C0 AF, nibble C allows kTooShort and kOverlong2, nibble 0 the carry and overlong
    // classes, and nibble A kOverlong2 among others, so kOverlong2 alone is left.
    const __m128i byte_1_high = _mm_shuffle_epi8(
        table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
              kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
              kTooShort | kOverlong3 | kSurrogate,
              kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        high_nibbles(prev1));
    const __m128i byte_1_low = _mm_shuffle_epi8(
        table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
              kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000),
        _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
    // The second byte's high nibble is enough, since the limits fall on 0x90 and 0xA0: ED 9F
    // passes, and ED A0 is left with kSurrogate.
    const __m128i byte_2_high = _mm_shuffle_epi8(
        table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
              kTooShort,
              kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
              kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
              kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
              kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort,
              kTooShort, kTooShort),
        high_nibbles(input));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte_1_high, byte_1_low), byte_2_high);
    // A byte two after a lead E0..FF, or three after F0..FF, must be a continuation.
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    // The subtraction stops at zero, so bit 7 of the result is set just for bytes from E0 up: E0 -
    // 60 = 80, but DF - 60 = 7F. The next line does the same for F0.
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must23 =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    // Bit 7 cancels when a continuation pair stands where a lead asks for one, and stays when
    // either is without the other. In E2 82 AC, the pair 82 AC gives 80 and E2 two bytes back asks
    // for 80, leaving 0. The other class bits pass through unchanged.
    error = _mm_or_si128(error, _mm_xor_si128(must23, special));
    // A lead among the last bytes whose sequence goes on past this block.
    const __m128i max = table(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1);
    // Nonzero only for a last byte from C0, a second-last from E0 or a third-last from F0. The
    // 0xFF entries bring all earlier positions to zero.
    previous_incomplete = _mm_subs_epu8(input, max);
    previous = input;
  }
};

__attribute__((target("ssse3"))) bool check(std::string_view bytes) {
  Checker c;
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    c.block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    // An early answer for a file that is plainly not UTF-8.
    if ((i & 4095) == 0 &&
        _mm_movemask_epi8(_mm_cmpeq_epi8(c.error, _mm_setzero_si128())) != 0xFFFF) {
      // Errors are never taken back, so stopping here cannot change the answer. The test runs at
      // offset 0 and then every 4096 bytes, which keeps its cost out of most rounds.
      return false;
    }
  }
  // The rest, padded with NULs, and one block of NULs to end a sequence cut short.
  alignas(16) char tail[16] = {};
  std::memcpy(tail, p + i, n - i);
  c.block(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)));
  c.block(_mm_setzero_si128());
  return _mm_movemask_epi8(_mm_cmpeq_epi8(c.error, _mm_setzero_si128())) == 0xFFFF;
}

// The same test, thirty-two bytes at a time. The tables repeat in both 128-bit lanes, and the
// bytes before each lane's first come from the lane (or block) before it.
__attribute__((target("avx2"))) inline __m256i both_lanes(__m128i t) {
  // The AVX2 shuffle looks up each 128-bit lane in that lane's own half of the table, so both
  // halves need the same sixteen entries.
  return _mm256_broadcastsi128_si256(t);
}

__attribute__((target("avx2"))) inline __m256i high_nibbles(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// One block: `error` gathers what is wrong; `previous` and `previous_incomplete` carry the
// block before.
__attribute__((target("avx2"))) inline void wide_block(__m256i input, __m256i& error,
                                                       __m256i& previous,
                                                       __m256i& previous_incomplete) {
  if (_mm256_movemask_epi8(input) == 0) {
    error = _mm256_or_si256(error, previous_incomplete);
    previous = _mm256_setzero_si256();
    previous_incomplete = _mm256_setzero_si256();
    return;
  }
  // The previous block's high lane followed by this block's low lane.
  const __m256i shifted = _mm256_permute2x128_si256(previous, input, 0x21);
  // alignr works within each lane, hence `shifted`: its high lane holds this block's low lane, so
  // byte 16 finds byte 15 before it, and byte 0 finds byte 31 of the block before.
  const __m256i prev1 = _mm256_alignr_epi8(input, shifted, 15);
  const __m256i byte_1_high = _mm256_shuffle_epi8(
      both_lanes(table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                       kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2,
                       kTooShort, kTooShort | kOverlong3 | kSurrogate,
                       kTooShort | kTooLarge | kTooLarge1000 | kOverlong4)),
      high_nibbles(prev1));
  const __m256i byte_1_low = _mm256_shuffle_epi8(
      both_lanes(table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry,
                       kCarry, kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000,
                       kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                       kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000)),
      _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
  const __m256i byte_2_high = _mm256_shuffle_epi8(
      both_lanes(table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                       kTooShort,
                       kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
                       kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                       kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                       kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort,
                       kTooShort, kTooShort, kTooShort)),
      high_nibbles(input));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
  const __m256i prev2 = _mm256_alignr_epi8(input, shifted, 14);
  const __m256i prev3 = _mm256_alignr_epi8(input, shifted, 13);
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must23 =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  error = _mm256_or_si256(error, _mm256_xor_si256(must23, special));
  // -1 is 0xFF. Only the last three bytes of the whole block get a limit; a sequence crossing from
  // the low to the high lane is already covered through `shifted`.
  const __m256i max =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
  previous_incomplete = _mm256_subs_epu8(input, max);
  previous = input;
}

__attribute__((target("avx2"))) bool check_wide(std::string_view bytes) {
  __m256i error = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();
  __m256i incomplete = _mm256_setzero_si256();
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    wide_block(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), error, previous,
               incomplete);
    // An early answer for a file that is plainly not UTF-8.
    if ((i & 4095) == 0 && _mm256_testz_si256(error, error) == 0) return false;
  }
  // The rest, padded with NULs, and one block of NULs to end a sequence cut short.
  alignas(32) char tail[32] = {};
  // At most 31 bytes are left, so the tail always ends in a NUL.
  std::memcpy(tail, p + i, n - i);
  wide_block(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)), error, previous,
             incomplete);
  wide_block(_mm256_setzero_si256(), error, previous, incomplete);
  // testz answers 1 when the AND of its operands is all zero, here when no error bit is set.
  return _mm256_testz_si256(error, error) != 0;
}

}  // namespace

std::optional<bool> utf8_valid_simd(std::string_view bytes) {
  // Asked at run time and kept, since the functions above are compiled for instructions the rest
  // of the build need not assume. Calling one without this test could stop the program with an
  // illegal instruction.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return check_wide(bytes);
  static const bool supported = __builtin_cpu_supports("ssse3");
  if (!supported) return std::nullopt;
  return check(bytes);
}

#else

// On other architectures there is never an answer, so the caller always takes its own path.
std::optional<bool> utf8_valid_simd(std::string_view) { return std::nullopt; }

#endif

}  // namespace scrivlet
