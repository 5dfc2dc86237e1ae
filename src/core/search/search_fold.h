// The search key of a text for case-insensitive matching. Every code point is replaced by its
// NFKC_Casefold form, computed for that code point alone: full case folding (so "Ǆ", "ǅ" and "ǆ"
// all become "dž", and "ß" becomes "ss") together with compatibility mapping (full-width
// letters, digits and punctuation become their ordinary forms, "ﬁ" becomes "fi"), and default
// ignorables (soft hyphens, joiners) vanish. One code point at a time, rather than normalising
// whole strings, keeps the key cheap and lets a match in the key be traced back to the code
// points it came from. The needle and the text go through the same mapping, so they agree.
// Line feeds map to themselves and nothing else maps to a line feed: the key has the text's lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/byte_search.h"

namespace scrivlet {

// True when the code point's search key differs from itself. ASCII capitals are among them.
bool folds_for_search(char32_t c);

// A set of code points, as bits.
class CodePointSet {
 public:
  CodePointSet();
  bool has(char32_t c) const { return c < kEnd && ((bits_[c / 64] >> (c % 64)) & 1U) != 0; }
  // Whether any of the 64 code points from block * 64 on (below U+10000) is in the set: a small
  // table that stays in the cache while whole texts are checked.
  bool block_has(std::uint32_t block) const {
    return ((blocks_[block / 64] >> (block % 64)) & 1U) != 0;
  }
  void add(char32_t c) {
    if (c >= kEnd) return;
    bits_[c / 64] |= std::uint64_t{1} << (c % 64);
    if (c < 0x10000) blocks_[c / 4096] |= std::uint64_t{1} << ((c / 64) % 64);
    if (c < 0x80) {
      has_ascii_ = true;
    } else {
      const char32_t lead = c < 0x800     ? 0xC0 | (c >> 6)
                            : c < 0x10000 ? 0xE0 | (c >> 12)
                                          : 0xF0 | (c >> 18);
      leads_.add(static_cast<unsigned char>(lead));
    }
  }
  // The first bytes of the UTF-8 forms of the members beyond ASCII: a text without any of them
  // holds no such member.
  const LeadBytes& leads() const { return leads_; }
  bool has_ascii() const { return has_ascii_; }

 private:
  static constexpr char32_t kEnd = 0x110000;
  std::vector<std::uint64_t> bits_;
  std::uint64_t blocks_[16] = {};
  LeadBytes leads_;
  bool has_ascii_ = false;
};

// The code points beyond ASCII whose search key differs from themselves.
const CodePointSet& folding_beyond_ascii();

// Those of them that can take part in a match of the fixed search key `needle_key`: the ones
// whose key holds a code point of the needle, and the ones whose key is empty (which join what
// stands around them). A text without any of these finds the needle in its ASCII-lowered form
// exactly where it finds it in its full key: every other folding code point is, in both, a
// character that no match can include.
CodePointSet folding_that_can_match(std::string_view needle_key);

// The code points beyond ASCII whose search key is empty, or holds a code point that `wanted`
// accepts; with `single_keys` false, those whose key is one code point are left out (a pattern
// that lists them beside that code point needs no folded text for them).
CodePointSet folding_whose_key_holds(const std::function<bool(char32_t)>& wanted, bool single_keys);

// The code points beyond ASCII whose search key is `k` alone: its full-width form, its other
// case forms beyond ASCII, compatibility letters such as the Kelvin sign for "k".
const std::vector<char32_t>& folding_to_alone(char32_t k);
// The same for every k that `wanted` accepts, sorted.
std::vector<char32_t> folding_alone_to(const std::function<bool(char32_t)>& wanted);

// Appends the search key of `text` (valid UTF-8) to `out`. With `origins`, every byte appended
// also appends the offset in `text` of the code point it came from.
void append_search_key(std::string_view text, std::string& out,
                       std::vector<std::uint32_t>* origins = nullptr);

std::string search_key(std::string_view text);

}  // namespace scrivlet
