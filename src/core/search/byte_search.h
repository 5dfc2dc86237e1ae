// Byte-level searching for the full-text search: a fixed string found in raw bytes, optionally
// with ASCII letters in either case, and line feeds counted. Thirty-two bytes at a time where
// the processor has AVX2, one at a time otherwise; both give the same answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace scrivlet {

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Finds one fixed string. Candidates are the places where two of its bytes, chosen for being
// rare in notes, both stand at their offsets; each candidate is then compared in full.
class LiteralFinder {
 public:
  LiteralFinder() = default;
  // With `ascii_any_case`, an ASCII letter of `needle` also matches its other case; every other
  // byte matches only itself.
  LiteralFinder(std::string_view needle, bool ascii_any_case);

  // The start of the first occurrence in `hay` at or after `from`, or kNotFound.
  std::size_t find(std::string_view hay, std::size_t from) const;
  // The same, one byte at a time (where the processor lacks the vector instructions).
  std::size_t find_scalar(std::string_view hay, std::size_t from) const;

  // The needle, its ASCII letters lowered when any case.
  const std::string& needle() const { return needle_; }
  std::size_t size() const { return needle_.size(); }
  bool empty() const { return needle_.empty(); }

 private:
  bool matches_at(const char* at) const;

  std::string needle_;                  // with ASCII letters lowered when any case
  std::string fold_;                    // 0x20 where a byte matches either ASCII case, else 0
  std::size_t first_ = 0, second_ = 0;  // offsets of the two bytes that pick candidates
};

// Line feeds in [data, data + size).
std::size_t count_line_feeds(const char* data, std::size_t size);

// Bytes that start a code point of interest, for next_lead: a set of byte values from 0xC0 up,
// kept as a table of low nibbles: bit h of entry l stands for the byte 0xC0 + h * 16 + l.
struct LeadBytes {
  alignas(16) std::array<std::uint8_t, 16> low = {};
  void add(unsigned char b) { low[b & 0x0F] |= static_cast<std::uint8_t>(1U << ((b >> 4) - 0xC)); }
  bool has(unsigned char b) const {
    return b >= 0xC0 && ((low[b & 0x0F] >> ((b >> 4) - 0xC)) & 1U);
  }
};

// Tells whether the byte at `at`, one of the leads, starts a code point that is looked for.
using LeadCheck = bool (*)(const void* context, std::size_t at);

// The first byte at or after `from` of valid UTF-8 `text` that is in `leads` and that `check`
// (when given) accepts, or kNotFound.
std::size_t next_lead(std::string_view text, std::size_t from, const LeadBytes& leads,
                      LeadCheck check = nullptr, const void* context = nullptr);

namespace byte_search_detail {
#if defined(__x86_64__)
bool has_avx2();

// Each byte is looked up twice by its nibbles: its high nibble (C..F) picks one bit, and the
// entry of its low nibble holds that bit when the byte is wanted. The check is compiled into
// the loop, so a lead that turns out not to be wanted costs no call.
template <typename Check>
__attribute__((target("avx2,bmi"))) std::size_t next_lead_avx2(std::string_view text,
                                                               std::size_t from,
                                                               const LeadBytes& leads,
                                                               const Check& check) {
  const __m256i low_table = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(leads.low.data())));
  const __m256i high_table = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i lo = _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, nibble));
    const __m256i hi =
        _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    auto hits = static_cast<unsigned>(
        ~_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), zero)));
    // Every lead of the block is checked before the next block is loaded.
    while (hits != 0) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(hits));
      if (check(at)) return at;
      hits &= hits - 1;
    }
  }
  for (; i < n; ++i) {
    if (leads.has(static_cast<unsigned char>(p[i])) && check(i)) return i;
  }
  return kNotFound;
}
#endif
}  // namespace byte_search_detail

// next_lead with the check given as a callable `bool(std::size_t at)`, compiled in.
template <typename Check>
std::size_t next_lead_if(std::string_view text, std::size_t from, const LeadBytes& leads,
                         const Check& check) {
#if defined(__x86_64__)
  if (byte_search_detail::has_avx2()) {
    return byte_search_detail::next_lead_avx2(text, from, leads, check);
  }
#endif
  for (std::size_t i = from; i < text.size(); ++i) {
    if (leads.has(static_cast<unsigned char>(text[i])) && check(i)) return i;
  }
  return kNotFound;
}

}  // namespace scrivlet
