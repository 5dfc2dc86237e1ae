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
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// True when the code point's search key differs from itself. ASCII capitals are among them.
bool folds_for_search(char32_t c);

// Appends the search key of `text` (valid UTF-8) to `out`. With `origins`, every byte appended
// also appends the offset in `text` of the code point it came from.
void append_search_key(std::string_view text, std::string& out,
                       std::vector<std::uint32_t>* origins = nullptr);

std::string search_key(std::string_view text);

// Writes `text` with the ASCII capitals lowered into `out` (same length): the search key of a
// text whose other code points all map to themselves.
void ascii_lower_into(std::string_view text, std::string& out);

}  // namespace scrivlet
