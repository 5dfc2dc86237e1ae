#include "core/clip/html_to_markdown.h"

#include <array>
#include <utility>

#include "core/clip/entities.h"
#include "core/clip/script_address.h"
#include "core/clip/text_rules.h"

namespace scrivlet {
namespace {

constexpr std::string_view kAnyTag = R"((?is)<[^>]+>)";

// Elements dropped whole, content and all, in this order.
constexpr std::array<std::string_view, 10> kRemovedElements{{
    R"((?is)<script[\s\S]*?</script>)",
    R"((?is)<style[\s\S]*?</style>)",
    R"((?is)<noscript[\s\S]*?</noscript>)",
    R"((?is)<iframe[\s\S]*?</iframe>)",
    R"((?is)<svg[\s\S]*?</svg>)",
    R"((?is)<nav[\s\S]*?</nav>)",
    R"((?is)<footer[\s\S]*?</footer>)",
    R"((?is)<form[\s\S]*?</form>)",
    R"((?is)<!--[\s\S]*?-->)",
    R"((?is)<button[\s\S]*?</button>)",
}};

// Element rules: the pattern is the opening tag, then the content "([\s\S]*?)", then the
// closing tag, as in "(?is)<pre[^>]*>([\s\S]*?)</pre>"; they are kept in their two parts, which
// replace_elements joins.
struct Element {
  std::string_view open;
  std::string_view close;
};

constexpr Element kPre{R"((?is)<pre[^>]*>)", "</pre>"};
constexpr Element kCode{R"((?is)<code[^>]*>)", "</code>"};
constexpr std::array<Element, 6> kHeadings{{
    {R"((?is)<h1[^>]*>)", "</h1>"},
    {R"((?is)<h2[^>]*>)", "</h2>"},
    {R"((?is)<h3[^>]*>)", "</h3>"},
    {R"((?is)<h4[^>]*>)", "</h4>"},
    {R"((?is)<h5[^>]*>)", "</h5>"},
    {R"((?is)<h6[^>]*>)", "</h6>"},
}};

// Inline marks: the element and the marker written on both sides of the inner text.
constexpr std::array<std::pair<Element, std::string_view>, 3> kInlineMarks{{
    {{R"((?is)<(?:strong|b)[^>]*>)", "</(?:strong|b)>"}, "**"},
    {{R"((?is)<(?:em|i)[^>]*>)", "</(?:em|i)>"}, "*"},
    {{R"((?is)<(?:del|s)[^>]*>)", "</(?:del|s)>"}, "~~"},
}};

constexpr std::string_view kImage = R"((?is)<img[^>]*?src=["']([^"']+)["'][^>]*?>)";
constexpr Element kLink{R"((?is)<a[^>]*?href=["']([^"']+)["'][^>]*>)", "</a>"};
constexpr Element kListItem{R"((?is)<li[^>]*>)", "</li>"};
constexpr Element kQuote{R"((?is)<blockquote[^>]*>)", "</blockquote>"};

// Table cells, paragraphs, breaks and the like, then every tag that is left.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kStructureRewrites{{
    {R"((?is)</t[dh]>)", " | "},
    {R"((?is)<t[dh][^>]*>)", "| "},
    {R"((?is)</tr>)", "|\n"},
    {R"((?is)<tr[^>]*>)", ""},
    {R"((?is)</p>)", "\n\n"},
    {R"((?is)<p[^>]*>)", ""},
    {R"((?is)<br\s*/?>)", "\n"},
    {R"((?is)</div>)", "\n"},
    {R"((?is)<hr[^>]*>)", "\n\n---\n\n"},
    {R"((?is)</section>)", "\n\n"},
    {R"((?is)</li>)", "\n"},
    {kAnyTag, ""},
}};

// An autolink written by the link rule must survive the removal of every remaining tag, which
// would take "<https://...>" for a tag. The link rule writes it between two noncharacters, and
// they become angle brackets once the tags are gone. The same noncharacters in the input are
// replaced by U+FFFD first so that they cannot turn into brackets.
constexpr std::string_view kAutolinkOpen = "\uFDD0";
constexpr std::string_view kAutolinkClose = "\uFDD1";

// One pass that builds a new string, so the cost stays linear in the number of occurrences.
std::string replace_literal(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, at + from.size())) {
    out.append(text, copied, at - copied);
    out.append(to);
    copied = at + from.size();
  }
  out.append(text, copied);
  return out;
}

// Applies one rule in place.
Status rewrite(std::string& text, std::string_view pattern, const Rewrite& fn) {
  auto next = replace_each(text, pattern, fn);
  if (!next) return fail(next.error());
  text = std::move(next).value();
  return ok_status();
}

// Applies one element rule in place.
Status rewrite(std::string& text, const Element& element, const Rewrite& fn) {
  auto next = replace_elements(text, element.open, element.close, fn);
  if (!next) return fail(next.error());
  text = std::move(next).value();
  return ok_status();
}

// An element rule that wraps the inner text of group 1 in `before` and `after`, or removes the
// element when that text is empty.
Rewrite wrap_inner_text(std::string before, std::string after) {
  return
      [before = std::move(before), after = std::move(after)](MatchGroups g) -> Result<std::string> {
        auto text = inner_text(g[1]);
        if (!text) return fail(text.error());
        if (text->empty()) return std::string();
        return before + *text + after;
      };
}

Result<std::string> fenced_code(MatchGroups g) {
  auto untagged = replace_all(g[1], kAnyTag, "");
  if (!untagged) return fail(untagged.error());
  auto decoded = decode_entities(*untagged);
  if (!decoded) return fail(decoded.error());
  return "\n\n```\n" + trim(*decoded) + "\n```\n\n";
}

Result<std::string> inline_code(MatchGroups g) {
  auto text = inner_text(g[1]);
  if (!text) return fail(text.error());
  return "`" + *text + "`";
}

Result<std::string> image(MatchGroups g) {
  std::string_view source = g[1];
  if (source.starts_with("data:") || is_script_address(source)) return std::string();
  return "\n\n![](" + std::string(source) + ")\n\n";
}

Result<std::string> link(MatchGroups g) {
  std::string_view address = g[1];
  auto text = inner_text(g[2]);
  if (!text) return fail(text.error());
  if (text->empty() || is_script_address(address)) return std::string();
  if (*text == address) {
    return std::string(kAutolinkOpen) + std::string(address) + std::string(kAutolinkClose);
  }
  return "[" + *text + "](" + std::string(address) + ")";
}

// At most one empty line between text lines; white space inside every line collapsed.
std::string clean_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int empty_run = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t newline = text.find('\n', start);
    std::size_t stop = newline == std::string_view::npos ? text.size() : newline;
    std::string line = collapse_whitespace(text.substr(start, stop - start));
    if (!line.empty()) {
      out.append(line);
      out.push_back('\n');
      empty_run = 0;
    } else if (++empty_run == 1) {
      out.push_back('\n');
    }
    start = stop + 1;
  }
  return out;
}

}  // namespace

Result<std::string> inner_text(std::string_view html) {
  auto untagged = replace_all(html, kAnyTag, "");
  if (!untagged) return fail(untagged.error());
  auto decoded = decode_entities(*untagged);
  if (!decoded) return fail(decoded.error());
  return collapse_whitespace(*decoded);
}

Result<std::string> html_to_markdown(std::string_view html) {
  std::string text(html);
  for (std::string_view marker : {kAutolinkOpen, kAutolinkClose}) {
    text = replace_literal(text, marker, "\uFFFD");
  }
  for (std::string_view pattern : kRemovedElements) {
    auto next = replace_all(text, pattern, "");
    if (!next) return fail(next.error());
    text = std::move(next).value();
  }

  if (Status s = rewrite(text, kPre, fenced_code); !s) return fail(s.error());
  if (Status s = rewrite(text, kCode, inline_code); !s) return fail(s.error());
  for (std::size_t level = 1; level <= kHeadings.size(); ++level) {
    Rewrite heading = wrap_inner_text("\n\n" + std::string(level, '#') + " ", "\n\n");
    if (Status s = rewrite(text, kHeadings[level - 1], heading); !s) return fail(s.error());
  }
  for (const auto& [pattern, marker] : kInlineMarks) {
    Rewrite mark = wrap_inner_text(std::string(marker), std::string(marker));
    if (Status s = rewrite(text, pattern, mark); !s) return fail(s.error());
  }
  if (Status s = rewrite(text, kImage, image); !s) return fail(s.error());
  if (Status s = rewrite(text, kLink, link); !s) return fail(s.error());
  if (Status s = rewrite(text, kListItem, wrap_inner_text("\n- ", "")); !s) return fail(s.error());
  if (Status s = rewrite(text, kQuote, wrap_inner_text("\n\n> ", "\n\n")); !s) {
    return fail(s.error());
  }

  for (const auto& [pattern, replacement] : kStructureRewrites) {
    auto next = replace_all(text, pattern, replacement);
    if (!next) return fail(next.error());
    text = std::move(next).value();
  }

  text = replace_literal(text, kAutolinkOpen, "<");
  text = replace_literal(text, kAutolinkClose, ">");

  auto decoded = decode_entities(text);
  if (!decoded) return fail(decoded.error());
  return trim(clean_lines(*decoded));
}

}  // namespace scrivlet
