// The small text functions the clipping rules are built from. All take and answer UTF-8 text;
// the pattern functions go through the pattern cache and fail only with "bad regex".
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// Group 1 of the leftmost match, copied; nullopt when nothing matches or group 1 took no part.
Result<std::optional<std::string>> capture_first(std::string_view text, std::string_view pattern);

// The groups of one match: [0] is the whole match; a group that took no part is empty.
using MatchGroups = std::span<const std::string_view>;
using Rewrite = std::function<Result<std::string>(MatchGroups)>;

// Every match, left to right and without overlap, replaced by what `rewrite` answers for it; the
// text between matches is copied unchanged.
Result<std::string> replace_each(std::string_view text, std::string_view pattern,
                                 const Rewrite& rewrite);

// The same as replace_each with the pattern HEAD + "([\s\S]*?)" + CLOSE, for an element: HEAD
// matches the opening tag (it may hold groups) and CLOSE is a closing tag "</...>" without
// groups. The groups are those of that pattern: HEAD's, then the element's content. Matches are
// found without capturing, and the groups are read from the opening tag alone, so a long element
// costs no more than a scan of it.
Result<std::string> replace_elements(std::string_view text, std::string_view head,
                                     std::string_view close, const Rewrite& rewrite);

// Every match replaced by `replacement`, taken literally.
Result<std::string> replace_all(std::string_view text, std::string_view pattern,
                                std::string_view replacement);

// The text without leading and trailing white space.
std::string trim(std::string_view text);

// The runs of non-white-space joined by single spaces.
std::string collapse_whitespace(std::string_view text);

}  // namespace scrivlet
