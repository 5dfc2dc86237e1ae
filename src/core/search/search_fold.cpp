/*
 * Builds a table of code point foldings from ICU on first use and answers questions about search
 * keys from it. The table is not changed afterwards, so threads share it without locking.
 * append_search_key turns text into its key, with `origins` leading from key bytes back to the
 * text. The folding_ functions read the table the other way, from key characters to the code
 * points that produce them.
 */
#include "core/search/search_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/search/utf8_scan.h"

namespace scrivlet {
namespace {

constexpr char32_t kCodePoints = 0x110000;

// The code points whose key differs from themselves, as a bit set over all code points, and their
// keys. Built once from ICU's Changes_When_NFKC_Casefolded property.
struct FoldTable {
  std::vector<std::uint64_t> changes = std::vector<std::uint64_t>(kCodePoints / 64, 0);
  std::unordered_map<char32_t, std::string> keys;
  CodePointSet beyond_ascii;
  // For a code point k, the code points beyond ASCII whose key is k alone.
  std::unordered_map<char32_t, std::vector<char32_t>> single_sources;

  // If ICU fails to give its data, the table stays empty: no code point counts as changed, and
  // keys equal their text apart from ASCII capitals, which append_search_key lowers without the
  // table.
  FoldTable() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc_cf = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeSet set;
    set.applyIntPropertyValue(UCHAR_CHANGES_WHEN_NFKC_CASEFOLDED, 1, status);
    if (U_FAILURE(status) || nfkc_cf == nullptr) return;
    for (int32_t r = 0; r < set.getRangeCount(); ++r) {
      for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
        UErrorCode s = U_ZERO_ERROR;
        icu::UnicodeString folded = nfkc_cf->normalize(icu::UnicodeString(c), s);
        // A code point whose folding fails is skipped before its bit is set, so a set bit
        // guarantees an entry in `keys`, which the at() in append_search_key depends on.
        if (U_FAILURE(s)) continue;
        std::string utf8;
        folded.toUTF8String(utf8);
        const auto u = static_cast<char32_t>(c);
        changes[u / 64] |= std::uint64_t{1} << (u % 64);
        if (u >= 0x80) {
          beyond_ascii.add(u);
          // The key is a single code point when its first character takes up the whole string;
          // "ss", the key of "ß", has a first character of length 1 out of 2 and is not recorded.
          if (!utf8.empty() && decode_utf8(utf8, 0).length == utf8.size()) {
            single_sources[decode_utf8(utf8, 0).code_point].push_back(u);
          }
        }
        keys.emplace(u, std::move(utf8));
      }
    }
  }

  bool changed(char32_t c) const { return (changes[c / 64] >> (c % 64)) & 1U; }
};

const FoldTable& fold_table() {
  static const FoldTable table;
  return table;
}

// Copies n bytes with the ASCII capitals lowered.
void lower_ascii_run(const char* in, char* o, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes per step. c + (128 - 'A') lands on -128 .. -103 as a signed byte exactly when
  // c is 'A' .. 'Z'; those bytes get 32 added.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(128 - 'A'));
  // This is -102, the first value past 'Z', and the comparison is strict: 'Z' gives 90 + 63 = 153,
  // read as -103, and is lowered, while '[' gives -102 and is kept.
  const __m128i below = _mm_set1_epi8(static_cast<char>(-128 + 26));
  const __m128i gap = _mm_set1_epi8(32);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(v, shift), below);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_add_epi8(v, _mm_and_si128(upper, gap)));
  }
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    // The subtraction wraps as an unsigned byte, so one comparison tests both ends of the range:
    // 'C' gives 2, '@' gives 255.
    o[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
  }
}

}  // namespace

bool folds_for_search(char32_t c) { return c < kCodePoints && fold_table().changed(c); }

CodePointSet::CodePointSet() : bits_(kEnd / 64, 0) {}

const CodePointSet& folding_beyond_ascii() { return fold_table().beyond_ascii; }

CodePointSet folding_that_can_match(std::string_view needle_key) {
  CodePointSet needle;
  for (std::size_t i = 0; i < needle_key.size();) {
    const Utf8Char ch = decode_utf8(needle_key, i);
    needle.add(ch.code_point);
    i += ch.length;
  }
  // Keys of one character are wanted too, since the needle is looked for in the text as it stands:
  // for the needle "k" the Kelvin sign must be in the set.
  return folding_whose_key_holds([&](char32_t c) { return needle.has(c); }, true);
}

CodePointSet folding_whose_key_holds(const std::function<bool(char32_t)>& wanted,
                                     bool single_keys) {
  CodePointSet out;
  for (const auto& [c, key] : fold_table().keys) {
    if (c < 0x80) continue;
    if (key.empty()) {
      out.add(c);
      continue;
    }
    if (!single_keys && decode_utf8(key, 0).length == key.size()) continue;
    for (std::size_t i = 0; i < key.size();) {
      const Utf8Char ch = decode_utf8(key, i);
      if (wanted(ch.code_point)) {
        out.add(c);
        break;
      }
      i += ch.length;
    }
  }
  return out;
}

std::vector<char32_t> folding_alone_to(const std::function<bool(char32_t)>& wanted) {
  std::vector<char32_t> out;
  for (const auto& [k, sources] : fold_table().single_sources) {
    if (wanted(k)) out.insert(out.end(), sources.begin(), sources.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<char32_t>& folding_to_alone(char32_t k) {
  // A shared empty vector lets the function return a reference even when nothing folds to `k`.
  static const std::vector<char32_t> none;
  const auto& sources = fold_table().single_sources;
  const auto found = sources.find(k);
  return found == sources.end() ? none : found->second;
}

// Appends without clearing, so `origins` can be indexed by position in `out` only if both start
// equally long. For "Aß" the key is "ass" and the origins are 0, 1, 1: both bytes of "ss" lead
// back to the "ß" at offset 1.
void append_search_key(std::string_view text, std::string& out,
                       std::vector<std::uint32_t>* origins) {
  const FoldTable& table = fold_table();
  out.reserve(out.size() + text.size() + text.size() / 8);
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      // A run of ASCII is lowered in one go.
      std::size_t end = i + 1;
      while (end < n && static_cast<unsigned char>(text[end]) < 0x80) ++end;
      const std::size_t at = out.size();
      out.resize(at + (end - i));
      lower_ascii_run(text.data() + i, out.data() + at, end - i);
      if (origins != nullptr) {
        for (std::size_t k = i; k < end; ++k) origins->push_back(static_cast<std::uint32_t>(k));
      }
      i = end;
      continue;
    }
    if (origins == nullptr) {
      // A run of characters beyond ASCII that keep their form (most CJK text) is copied whole.
      std::size_t end = i;
      while (end < n && static_cast<unsigned char>(text[end]) >= 0x80) {
        const Utf8Char c = decode_utf8(text, end);
        if (table.changed(c.code_point)) break;
        end += c.length;
      }
      // When nothing was passed over, the character at `i` folds and is left to the code below;
      // without this test the loop would never move on.
      if (end > i) {
        out.append(text.data() + i, end - i);
        i = end;
        continue;
      }
    }
    const Utf8Char ch = decode_utf8(text, i);
    if (!table.changed(ch.code_point)) {
      out.append(text.data() + i, ch.length);
      if (origins != nullptr) {
        origins->insert(origins->end(), ch.length, static_cast<std::uint32_t>(i));
      }
    } else {
      // An empty key adds neither bytes nor origins, so the characters around a soft hyphen become
      // neighbours in the key.
      const std::string& key = table.keys.at(ch.code_point);
      out.append(key);
      if (origins != nullptr) {
        origins->insert(origins->end(), key.size(), static_cast<std::uint32_t>(i));
      }
    }
    i += ch.length;
  }
}

std::string search_key(std::string_view text) {
  std::string out;
  append_search_key(text, out);
  return out;
}

}  // namespace scrivlet
