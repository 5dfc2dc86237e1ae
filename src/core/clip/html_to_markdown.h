// HTML of an article body to Markdown, without a parser: an ordered series of pattern rewrites,
// then entity decoding and a line clean-up. The rewrite is shallow by design: each rule pairs an
// opening tag with the nearest following closing tag of its kind, and the rule order decides what
// survives.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// The Markdown for `html`, trimmed. Fails only with "bad regex".
Result<std::string> html_to_markdown(std::string_view html);

// A capture's visible text: tags removed, entities decoded, white space collapsed.
Result<std::string> inner_text(std::string_view html);

}  // namespace scrivlet
