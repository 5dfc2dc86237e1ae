// Which characters a regular expression can match, when its text tells: used to decide which
// folding code points a text must be checked for before the pattern may run on the text as it
// is, rather than on its search key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/search/search_fold.h"

namespace scrivlet {

struct PatternChars {
  CodePointSet chars;   // literal characters, class members and class ranges
  bool digits = false;  // \d occurs: any decimal digit
  bool spaces = false;  // \s occurs: any white space
  bool holds(char32_t c) const;
  // The pattern with each character it matches widened to the characters whose search key is
  // that character alone (a letter's full-width form, the Kelvin sign for "k", a circled digit
  // for \d): on a text without the other folding code points it lists, this pattern matches
  // wherever the original one matches the text's key.
  std::string widened;
};

// The characters any match of `pattern` (RE2 syntax, with case already folded) is made of, or
// nullopt when the pattern has a construct that can match characters not written in it (".",
// a negated class, \w, \S, \p{..}, hexadecimal escapes) or that looks at a match's surroundings
// (\b, \B). Characters it lists that no match can hold are harmless.
std::optional<PatternChars> pattern_chars(std::string_view pattern);

}  // namespace scrivlet
