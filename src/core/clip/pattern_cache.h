// The process-wide cache of compiled patterns. Every pattern text is compiled once, the first
// time it is used, and the compiled expression lives until the process ends. Patterns are written
// with Unicode-aware \s, \S, \d and \D; they are rewritten for RE2, whose own classes are ASCII.
#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// The compiled expression for `pattern`, or the failure "bad regex" when it does not compile.
// The pointer stays valid for the life of the process.
Result<const re2::RE2*> cached_pattern(std::string_view pattern);

// How many compilations the cache has run so far (a pattern that failed counts once as well).
std::size_t pattern_compile_count();

// The pattern text as handed to RE2: \s and \S become the Unicode White_Space set and its
// complement, \d and \D the Unicode decimal digits (Nd) and their complement, inside and outside
// bracketed classes. Everything else is copied unchanged.
std::string translate_pattern(std::string_view pattern);

}  // namespace scrivlet
