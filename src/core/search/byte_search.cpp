/*
 * Searches raw bytes for a fixed string, counts line feeds and looks for lead bytes, picking AVX2
 * loops or plain ones at run time. The LiteralFinder constructor prepares the needle, a fold mask
 * and two offsets; find uses the offsets to test 32 starting places at once and compares in full
 * only where both bytes fit. Searching changes nothing in the finder, so one object can serve
 * several threads.
 */
#include "core/search/byte_search.h"

#include <string.h>  // memmem

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace scrivlet {
namespace {

// How often a byte turns up in notes, roughly, from 0 (rare) to 9 (everywhere): mixed English
// and Chinese prose with Markdown. Only the order matters.
int commonness(unsigned char b) {
  // The first test that fits decides, so the specific letters must stand before the general a-z
  // range.
  if (b == ' ' || b == 'e' || b == 't' || b == 'a' || b == 'o') return 9;
  if (b == 'i' || b == 'n' || b == 's' || b == 'r' || b == 'h') return 8;
  if (b == 'l' || b == 'd' || b == 'c' || b == 'u' || b == 'm') return 7;
  if (b >= 0x80 && b <= 0xBF) return 8;  // continuation bytes
  if (b >= 0xE4 && b <= 0xE9) return 8;  // leads of CJK ideographs
  if (b == '\n' || b == '.' || b == ',' || b == '-' || b == '#' || b == '*') return 6;
  if (b >= 'a' && b <= 'z') return 6;
  if (b == 0xE3 || b == 0xEF) return 5;  // CJK punctuation and full-width forms
  if (b >= 'A' && b <= 'Z') return 4;
  if (b >= '0' && b <= '9') return 4;
  if (b < 0x80) return 3;
  return 2;
}

// Setting bit 0x20 maps A-Z onto a-z and brings no other byte into that range: "@" becomes 0x60,
// just below "a", and "[" becomes 0x7B, just above "z".
bool is_ascii_letter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

#if defined(__x86_64__)
using byte_search_detail::has_avx2;

// Callers must ask has_avx2 first, since these instructions trap on a processor without them.
__attribute__((target("avx2,bmi"))) std::size_t count_line_feeds_avx2(const char* p,
                                                                      std::size_t n) {
  const __m256i nl = _mm256_set1_epi8('\n');
  std::size_t count = 0, i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    // Equal bytes become 0xFF, the mask keeps one bit of each, and the set bits are counted.
    count += static_cast<std::size_t>(
        __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, nl)))));
  }
  // With n = 70, two blocks cover 64 bytes and this loop the other 6.
  for (; i < n; ++i) count += p[i] == '\n' ? 1 : 0;
  return count;
}

#endif

}  // namespace

#if defined(__x86_64__)
bool byte_search_detail::has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

LiteralFinder::LiteralFinder(std::string_view needle, bool ascii_any_case) {
  needle_.reserve(needle.size());
  fold_.reserve(needle.size());
  for (char c : needle) {
    const auto b = static_cast<unsigned char>(c);
    const bool either = ascii_any_case && is_ascii_letter(b);
    needle_.push_back(static_cast<char>(either ? (b | 0x20) : b));
    fold_.push_back(static_cast<char>(either ? 0x20 : 0));
  }
  // The rarest byte picks candidates, and the rarest other one thins them out. A letter in
  // either case is about as common as both of its forms together.
  auto rank = [&](std::size_t k) {
    const auto b = static_cast<unsigned char>(needle_[k]);
    const int base = commonness(b);
    // The needle is already lowered, so clearing 0x20 gives the capital. "k" in either case ranks
    // max(6, 4) + 1 = 7.
    return fold_[k] != 0 ? std::max(base, commonness(static_cast<unsigned char>(b & ~0x20))) + 1
                         : base;
  };
  for (std::size_t k = 1; k < needle_.size(); ++k) {
    // Ties keep the earlier offset. For "the key" in any case, "k" and "y" both rank 7, so first_
    // becomes 4 and the loop below sets second_ to 6.
    if (rank(k) < rank(first_)) first_ = k;
  }
  // Starts at an offset other than first_ where there is one. A one-byte needle uses offset 0
  // twice; an empty one gets an offset that is not used, because both searches return early.
  second_ = first_ == 0 ? std::min<std::size_t>(1, needle_.size() - 1) : 0;
  for (std::size_t k = 0; k < needle_.size(); ++k) {
    if (k != first_ && rank(k) < rank(second_)) second_ = k;
  }
}

bool LiteralFinder::matches_at(const char* at) const {
  for (std::size_t k = 0; k < needle_.size(); ++k) {
    // The mask is set only at letters, where "K" (0x4B) becomes "k" (0x6B); elsewhere it is 0 and
    // the byte must be equal. The caller guarantees needle_.size() readable bytes at this place.
    if (static_cast<char>(at[k] | fold_[k]) != needle_[k]) return false;
  }
  return true;
}

std::size_t LiteralFinder::find_scalar(std::string_view hay, std::size_t from) const {
  const std::size_t m = needle_.size();
  // The order matters: from is checked against the size first, so the unsigned subtraction cannot
  // wrap.
  if (m == 0 || from > hay.size() || hay.size() - from < m) return kNotFound;
  // With no folded byte the match is exact, and memmem can do the work.
  if (fold_.find_first_not_of('\0') == std::string::npos) {
    const void* hit = memmem(hay.data() + from, hay.size() - from, needle_.data(), m);
    return hit == nullptr ? kNotFound
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
  }
  for (std::size_t i = from; i + m <= hay.size(); ++i) {
    if (matches_at(hay.data() + i)) return i;
  }
  return kNotFound;
}

#if defined(__x86_64__)
namespace {
bool matches_at(const char* at, const char* needle, const char* fold, std::size_t m) {
  for (std::size_t k = 0; k < m; ++k) {
    if (static_cast<char>(at[k] | fold[k]) != needle[k]) return false;
  }
  return true;
}

__attribute__((target("avx2,bmi"))) std::size_t find_avx2(std::string_view hay, std::size_t from,
                                                          const char* needle, const char* fold,
                                                          std::size_t m, std::size_t first,
                                                          std::size_t second) {
  const __m256i b1 = _mm256_set1_epi8(needle[first]);
  const __m256i f1 = _mm256_set1_epi8(fold[first]);
  const __m256i b2 = _mm256_set1_epi8(needle[second]);
  const __m256i f2 = _mm256_set1_epi8(fold[second]);
  const char* p = hay.data();
  // Needs a haystack at least as long as the needle, which find checks before calling; otherwise
  // this would wrap.
  const std::size_t last = hay.size() - m;  // the last place a match can start
  std::size_t i = from;
  // All 32 starting places must be valid, which also bounds the loads: the furthest byte read is i
  // + 31 + m - 1, inside the haystack. With 100 bytes and m = 5, last is 95 and blocks at 0, 32
  // and 64 cover every start.
  for (; i + 31 <= last; i += 32) {
    // Each load is shifted by its byte's offset, so bit j of both comparisons speaks of a match
    // starting at i + j.
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + first));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + second));
    auto hits = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v1, f1), b1),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(v2, f2), b2))));
    while (hits != 0) {
      // The lowest set bit is the earliest candidate, so the first full match is the first
      // occurrence.
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(hits));
      if (matches_at(p + at, needle, fold, m)) return at;
      // Clears the lowest set bit, moving on to the next candidate.
      hits &= hits - 1;
    }
  }
  // The last places, fewer than 32.
  for (; i <= last; ++i) {
    if (matches_at(p + i, needle, fold, m)) return i;
  }
  return kNotFound;
}
}  // namespace
#endif

std::size_t LiteralFinder::find(std::string_view hay, std::size_t from) const {
  const std::size_t m = needle_.size();
  if (m == 0 || from > hay.size() || hay.size() - from < m) return kNotFound;
#if defined(__x86_64__)
  if (has_avx2()) {
    return find_avx2(hay, from, needle_.data(), fold_.data(), m, first_, second_);
  }
#endif
  return find_scalar(hay, from);
}

std::size_t count_line_feeds(const char* data, std::size_t size) {
#if defined(__x86_64__)
  if (has_avx2()) return count_line_feeds_avx2(data, size);
#endif
  return static_cast<std::size_t>(std::count(data, data + size, '\n'));
}

std::size_t next_lead(std::string_view text, std::size_t from, const LeadBytes& leads,
                      LeadCheck check, const void* context) {
  // A null check accepts every lead. The lambda borrows its captures, which is enough because the
  // search ends before this call returns.
  return next_lead_if(text, from, leads,
                      [&](std::size_t at) { return check == nullptr || check(context, at); });
}

}  // namespace scrivlet
