/*
 * Searches and rewrites text with RE2 patterns, and tidies white space by walking decoded
 * characters. The replace functions share one scheme: `search_from` is where the next search
 * begins, and `copied` is where the text not yet written to the output begins. Each match first
 * appends the gap since `copied`, then the replacement, and the tail follows after the loop. A
 * pattern that does not compile or a rewrite that fails ends the call with that error, and the
 * partial output is dropped.
 */
#include "core/clip/text_rules.h"

#include <vector>

#include "core/clip/pattern_cache.h"
#include "core/clip/utf8_scan.h"
#include "core/clip/white_space.h"

namespace scrivlet {
namespace {

// A null data pointer is how RE2 marks a group that took no part in the match; it becomes an empty
// view.
std::string_view view_of(const re2::StringPiece& piece) {
  if (piece.data() == nullptr) return {};
  return {piece.data(), piece.size()};
}

}  // namespace

Result<std::optional<std::string>> capture_first(std::string_view text, std::string_view pattern) {
  auto compiled = cached_pattern(pattern);
  if (!compiled) return fail(compiled.error());
  const re2::RE2& re = **compiled;
  // Without a group 1 there is nothing to capture, so the answer is nullopt and not an error.
  if (re.NumberOfCapturingGroups() < 1) return std::optional<std::string>();
  re2::StringPiece groups[2];
  re2::StringPiece subject(text.data(), text.size());
  if (!re.Match(subject, 0, subject.size(), re2::RE2::UNANCHORED, groups, 2) ||
      groups[1].data() == nullptr) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(std::string(view_of(groups[1])));
}

// Empty matches need care so that the loop moves on and does not replace twice at one place. With
// "x*" replaced by "-" in "axb", the empty match at 0 gives "-", the "x" at 1 gives "-a-", the
// empty match at 2 is skipped because the last one ended there, and the one at 3 gives "-a-b-".
Result<std::string> replace_each(std::string_view text, std::string_view pattern,
                                 const Rewrite& rewrite) {
  auto compiled = cached_pattern(pattern);
  if (!compiled) return fail(compiled.error());
  const re2::RE2& re = **compiled;
  const int group_count = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(group_count));
  std::vector<std::string_view> groups(pieces.size());
  re2::StringPiece subject(text.data(), text.size());

  std::string out;
  std::size_t search_from = 0;
  std::size_t copied = 0;
  bool matched_before = false;
  std::size_t last_end = 0;
  // The bound includes the size itself, so that an empty match at the very end is still found,
  // such as "$" in "ab" at 2.
  while (search_from <= text.size()) {
    if (!re.Match(subject, search_from, subject.size(), re2::RE2::UNANCHORED, pieces.data(),
                  group_count)) {
      break;
    }
    std::size_t start = static_cast<std::size_t>(pieces[0].data() - text.data());
    std::size_t end = start + pieces[0].size();
    bool empty = start == end;
    if (empty && matched_before && start == last_end) {
      // An empty match right where the previous one ended is not a new match.
      if (start >= text.size()) break;
      // Steps over a whole character so that no search starts inside one. `copied` stays where it
      // is, so the character skipped here still reaches the output.
      search_from = start + decode_utf8_at(text, start).length;
      continue;
    }
    for (std::size_t g = 0; g < pieces.size(); ++g) groups[g] = view_of(pieces[g]);
    // The span points into `groups`, which the next match overwrites, so a rewrite must not keep
    // it after returning.
    auto replacement = rewrite(MatchGroups(groups));
    if (!replacement) return fail(replacement.error());
    out.append(text.substr(copied, start - copied));
    out.append(*replacement);
    copied = end;
    matched_before = true;
    last_end = end;
    if (!empty) {
      search_from = end;
    } else if (end >= text.size()) {
      break;
    } else {
      search_from = end + decode_utf8_at(text, end).length;
    }
  }
  out.append(text.substr(copied));
  return out;
}

Result<std::string> replace_elements(std::string_view text, std::string_view head,
                                     std::string_view close, const Rewrite& rewrite) {
  // The content is matched lazily, so an element ends at the first closing tag that fits and not
  // at the last one in the text.
  const std::string whole = std::string(head) + R"(([\s\S]*?))" + std::string(close);
  auto element = cached_pattern(whole);
  if (!element) return fail(element.error());
  auto opening = cached_pattern(head);
  if (!opening) return fail(opening.error());
  const re2::RE2& element_re = **element;
  const re2::RE2& opening_re = **opening;
  // Group 0 and the opening tag's own groups.
  const int head_count = opening_re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> head_pieces(static_cast<std::size_t>(head_count));
  // One more than the head's pieces: [0] is the whole element, the head's own groups follow, and
  // the last is the content.
  std::vector<std::string_view> groups(head_pieces.size() + 1);
  re2::StringPiece subject(text.data(), text.size());

  std::string out;
  std::size_t search_from = 0;
  std::size_t copied = 0;
  re2::StringPiece match;
  // The closing tag never matches empty, so neither does an element: each match moves on.
  while (search_from < text.size() &&
         element_re.Match(subject, search_from, subject.size(), re2::RE2::UNANCHORED, &match, 1)) {
    const auto start = static_cast<std::size_t>(match.data() - text.data());
    const std::size_t end = start + match.size();
    // The closing tag is the match's end: "</" appears in it only at its start.
    const std::size_t close_at = text.substr(0, end).rfind("</");
    if (close_at == std::string_view::npos || close_at < start) {
      return fail("element pattern without a closing tag: " + whole);
    }
    // The element's parse takes the opening tag of highest priority that leaves room for this
    // closing tag (one of higher priority would have ended the match at this closing tag
    // already), which is the opening pattern's own first match within [start, close_at).
    if (!opening_re.Match(subject, start, close_at, re2::RE2::ANCHOR_START, head_pieces.data(),
                          head_count)) {
      return fail("element pattern whose opening tag does not match: " + whole);
    }
    groups[0] = text.substr(start, end - start);
    for (std::size_t g = 1; g < head_pieces.size(); ++g) groups[g] = view_of(head_pieces[g]);
    const auto content_from =
        static_cast<std::size_t>(head_pieces[0].data() - text.data()) + head_pieces[0].size();
    // In "x<b>hi</b>y" the match runs from 1 to 10, the closing tag starts at 6 and the opening
    // tag ends at 4, so the content is the two bytes "hi".
    groups.back() = text.substr(content_from, close_at - content_from);
    auto replacement = rewrite(MatchGroups(groups));
    if (!replacement) return fail(replacement.error());
    out.append(text.substr(copied, start - copied));
    out.append(*replacement);
    copied = end;
    search_from = end;
  }
  out.append(text.substr(copied));
  return out;
}

Result<std::string> replace_all(std::string_view text, std::string_view pattern,
                                std::string_view replacement) {
  // Going through a rewrite keeps the replacement literal: a "\1" in it stays two characters and
  // is not read as a group reference.
  return replace_each(text, pattern,
                      [&](MatchGroups) -> Result<std::string> { return std::string(replacement); });
}

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    Utf8Char c = decode_utf8_at(text, begin);
    if (!is_white_space(c.code_point)) break;
    begin += c.length;
  }
  // Find the end by walking forward: the last non-space character ends the text.
  std::size_t end = begin;
  // For " a b " `begin` is 1 and `end` moves to 2, then to 4, which gives "a b". Text that is all
  // white space leaves `end` at `begin` and gives an empty string.
  for (std::size_t at = begin; at < text.size();) {
    Utf8Char c = decode_utf8_at(text, at);
    at += c.length;
    if (!is_white_space(c.code_point)) end = at;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  // The result never outgrows the input, since each space written stands for at least one
  // white-space character read.
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t at = 0; at < text.size();) {
    Utf8Char c = decode_utf8_at(text, at);
    if (is_white_space(c.code_point)) {
      // The space is only noted here and written before the next visible character. Leading white
      // space is dropped because `out` is still empty, and trailing white space because nothing
      // follows it.
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      out.append(text.substr(at, c.length));
    }
    at += c.length;
  }
  return out;
}

}  // namespace scrivlet
