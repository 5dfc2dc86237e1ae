#include "core/search/text_matcher.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>
#include <string.h>  // memmem
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/clip/pattern_cache.h"
#include "core/search/pattern_chars.h"
#include "core/search/search_fold.h"
#include "core/search/utf8_scan.h"

namespace scrivlet {
namespace {

// Letters, marks, digits and connectors: what a word is made of.
bool is_word_char(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || u_isdigit(u)) return true;
  const int8_t type = u_charType(u);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_ENCLOSING_MARK || type == U_CONNECTOR_PUNCTUATION;
}

// Scripts written without spaces between words (and Hangul, whose particles join the word).
bool is_cjk_char(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_IDEOGRAPHIC)) return true;
  if (c == 0x30FC) return true;  // the katakana prolonged sound mark, whose script is Common
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(u, &status);
  return U_SUCCESS(status) &&
         (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
          script == USCRIPT_BOPOMOFO || script == USCRIPT_HANGUL);
}

std::size_t previous_start(std::string_view s, std::size_t i) {
  do {
    --i;
  } while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80);
  return i;
}

std::size_t next_start(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size() + 1;
  return i + decode_utf8(s, i).length;
}

// No word runs on across this edge: not both sides are word characters, or one side is CJK.
bool is_edge(std::string_view line, std::size_t at) {
  if (at == 0 || at >= line.size()) return true;
  const char32_t before = decode_utf8(line, previous_start(line, at)).code_point;
  const char32_t after = decode_utf8(line, at).code_point;
  if (!is_word_char(before) || !is_word_char(after)) return true;
  return is_cjk_char(before) || is_cjk_char(after);
}

bool is_pattern_operator(char c) {
  return c != '\0' && std::strchr("\\^$.|?*+()[]{}-", c) != nullptr;
}

// Copies an escape starting at `i` (the backslash) unchanged; answers the index after it.
std::size_t copy_escape(std::string_view p, std::size_t i, std::string& out) {
  if (i + 1 >= p.size()) {
    out.push_back('\\');
    return i + 1;
  }
  const char letter = p[i + 1];
  std::size_t end;
  if (letter == 'Q') {
    const std::size_t close = p.find("\\E", i + 2);
    end = close == std::string_view::npos ? p.size() : close + 2;
  } else if ((letter == 'p' || letter == 'P' || letter == 'x') && i + 2 < p.size()) {
    if (p[i + 2] == '{') {
      const std::size_t close = p.find('}', i + 3);
      end = close == std::string_view::npos ? p.size() : close + 1;
    } else {
      end = letter == 'x' ? std::min(p.size(), i + 4) : i + 3;
    }
  } else {
    end = next_start(p, i + 1);
  }
  end = std::min(end, p.size());
  out.append(p.substr(i, end - i));
  return end;
}

}  // namespace

std::string fold_pattern_literals(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  bool in_class = false;
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\\') {
      i = copy_escape(p, i, out);
      continue;
    }
    if (!in_class && c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
      // Group flags and names ("(?i)", "(?U:", "(?P<Name>") are kept as written.
      const std::size_t close = p.find_first_of(":)>", i + 2);
      const std::size_t end = close == std::string_view::npos ? p.size() : close + 1;
      out.append(p.substr(i, end - i));
      i = end;
      continue;
    }
    if (!in_class && c == '[') {
      // A class opens; a "]" right at its start (after an optional "^") is a member.
      in_class = true;
      std::size_t end = i + 1;
      if (end < p.size() && p[end] == '^') ++end;
      if (end < p.size() && p[end] == ']') ++end;
      out.append(p.substr(i, end - i));
      i = end;
      continue;
    }
    if (in_class && c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      // A POSIX class name such as [:alpha:] is kept as written.
      const std::size_t close = p.find(":]", i + 2);
      const std::size_t end = close == std::string_view::npos ? i + 1 : close + 2;
      out.append(p.substr(i, end - i));
      i = end;
      continue;
    }
    if (in_class && c == ']') in_class = false;
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
      ++i;
      continue;
    }
    const std::size_t len = decode_utf8(p, i).length;
    const std::string key = search_key(p.substr(i, len));
    // Outside a class, a key of several characters is one unit for a following repetition.
    const bool group = !in_class && utf16_length(key) > 1;
    if (group) out.append("(?:");
    for (char k : key) {
      // A full-width bracket becomes an ordinary one, which here is a literal, not a group.
      if (is_pattern_operator(k)) out.push_back('\\');
      out.push_back(k);
    }
    if (group) out.push_back(')');
    i += len;
  }
  return out;
}

// Literal pieces shorter than this are not worth looking for.
constexpr int kMinAtomLength = 3;

namespace {

re2::RE2::Options regex_options(bool case_sensitive) {
  // Lines are matched one at a time: nothing may match a line feed.
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_never_nl(true);
  options.set_case_sensitive(case_sensitive);
  options.set_max_mem(kRegexMemoryBudget);
  return options;
}

const char* const kTooComplex = "正则表达式无效: 表达式过于复杂，超出内存上限";

// The failure for a pattern RE2 refused.
Failure regex_failure(const re2::RE2& re) {
  if (re.error_code() == re2::RE2::ErrorPatternTooLarge) return fail(kTooComplex);
  return fail("正则表达式无效: " + re.error());
}

// A pattern compiled to more instructions than this is refused: searching with it would need
// more states than the memory budget holds, and RE2 would fall back to its slowest engine.
constexpr int kMaxProgramSize = 20000;

// More pieces than this are not looked for one by one: one pass of the pattern is cheaper.
constexpr std::size_t kMaxPieces = 4;

// The literal pieces (lower-cased, ASCII) one of which every match of `pattern` holds, to be
// found with their ASCII letters in either case; none when the pattern has no such set.
std::vector<LiteralFinder> required_pieces(const std::string& pattern,
                                           const re2::RE2::Options& options) {
  re2::FilteredRE2 filter(kMinAtomLength);
  int id = 0;
  if (filter.Add(pattern, options, &id) != re2::RE2::NoError) return {};
  std::vector<std::string> atoms;
  filter.Compile(&atoms);
  if (atoms.empty() || atoms.size() > kMaxPieces) return {};
  // With none of its pieces present the pattern must be ruled out, or it needs none of them.
  std::vector<int> possible;
  filter.AllPotentials({}, &possible);
  if (!possible.empty()) return {};
  std::vector<LiteralFinder> out;
  for (const std::string& atom : atoms) {
    // Beyond ASCII, lower case and the search key can differ.
    if (std::any_of(atom.begin(), atom.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
      return {};
    }
    out.emplace_back(atom, true);
  }
  return out;
}

}  // namespace

TextMatcher::TextMatcher(TextMatcher&&) noexcept = default;
TextMatcher& TextMatcher::operator=(TextMatcher&&) noexcept = default;
TextMatcher::~TextMatcher() = default;

Result<TextMatcher> TextMatcher::make(std::string_view query, const TextSearchOptions& options) {
  TextMatcher m;
  m.folding_ = !options.case_sensitive;
  m.whole_word_ = options.whole_word;
  if (query.empty()) return fail("搜索内容为空");
  if (!options.regex) {
    m.needle_ = m.folding_ ? search_key(query) : std::string(query);
    if (m.needle_.empty()) return fail("搜索内容为空");
    m.finder_ = LiteralFinder(m.needle_, m.folding_);
    if (m.folding_) {
      // The needle is looked for in the text itself, its ASCII letters in either case: that
      // finds it wherever the text's key holds it, except on lines with one of these code
      // points, which are matched by their keys.
      m.watch_ = std::make_shared<const CodePointSet>(folding_that_can_match(m.needle_));
    }
    return m;
  }
  // ^ and $ are the line's ends. \s, \d and their opposites are Unicode classes, as in the
  // clipping rules.
  const re2::RE2::Options re_options = regex_options(!m.folding_);
  // The pattern as written is checked first, so that a failure quotes what the user wrote.
  const re2::RE2 as_written(re2::StringPiece(query.data(), query.size()), re_options);
  if (!as_written.ok()) return regex_failure(as_written);
  if (as_written.ProgramSize() > kMaxProgramSize) return fail(kTooComplex);
  const std::string written = m.folding_ ? fold_pattern_literals(query) : std::string(query);
  const std::string final_pattern = "(?m)" + translate_pattern(written);
  m.regex_ = std::make_unique<re2::RE2>(final_pattern, re_options);
  if (!m.regex_->ok()) return regex_failure(*m.regex_);
  if (m.regex_->ProgramSize() > kMaxProgramSize) return fail(kTooComplex);
  m.may_end_at_line_end_ = query.find('$') != std::string_view::npos;
  m.text_edges_ =
      query.find("\\A") != std::string_view::npos || query.find("\\z") != std::string_view::npos;
  m.atom_finders_ = required_pieces(final_pattern, re_options);
  if (!m.folding_) return m;
  if (!m.atom_finders_.empty()) {
    // A piece is in a line's key where it is in the line itself, its ASCII letters in either
    // case, unless the line has a code point whose key holds one of the pieces' characters (or
    // is empty, and joins what stands around it).
    CodePointSet piece_chars;
    for (const LiteralFinder& f : m.atom_finders_) {
      for (char c : f.needle()) piece_chars.add(static_cast<unsigned char>(c));
    }
    m.atom_watch_ = std::make_shared<const CodePointSet>(
        folding_whose_key_holds([&](char32_t c) { return piece_chars.has(c); }, true));
  }
  // A pattern made of the characters it lists needs the folded text only where a code point
  // folds to one of them (or to nothing); otherwise every folding code point counts.
  if (const std::optional<PatternChars> chars = pattern_chars(written)) {
    auto raw = std::make_unique<re2::RE2>("(?m)" + translate_pattern(chars->widened), re_options);
    // Widened to the characters whose key is one of those it lists, the pattern needs the
    // folded text only for the others.
    const bool widened = raw->ok() && raw->ProgramSize() <= kMaxProgramSize;
    if (widened) m.raw_ = std::move(raw);
    m.watch_ = std::make_shared<const CodePointSet>(
        folding_whose_key_holds([&](char32_t c) { return chars->holds(c); }, !widened));
  } else {
    m.watch_ = std::shared_ptr<const CodePointSet>(&folding_beyond_ascii(), [](auto*) {});
  }
  return m;
}

bool TextMatcher::find(std::string_view hay, std::size_t from, ByteRange& found) const {
  if (from > hay.size()) return false;
  if (regex_) {
    re2::StringPiece match;
    const re2::StringPiece subject(hay.data(), hay.size());
    if (!regex_->Match(subject, from, subject.size(), re2::RE2::UNANCHORED, &match, 1)) {
      return false;
    }
    found.begin = static_cast<std::size_t>(match.data() - hay.data());
    found.end = found.begin + match.size();
    return true;
  }
  const void* hit = memmem(hay.data() + from, hay.size() - from, needle_.data(), needle_.size());
  if (hit == nullptr) return false;
  found.begin = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
  found.end = found.begin + needle_.size();
  return true;
}

bool TextMatcher::find_raw(std::string_view text, std::size_t from, ByteRange& found) const {
  if (!raw_) return find(text, from, found);
  if (from > text.size()) return false;
  re2::StringPiece match;
  const re2::StringPiece subject(text.data(), text.size());
  if (!raw_->Match(subject, from, subject.size(), re2::RE2::UNANCHORED, &match, 1)) {
    return false;
  }
  found.begin = static_cast<std::size_t>(match.data() - text.data());
  found.end = found.begin + match.size();
  return true;
}

std::vector<ByteRange> TextMatcher::match_line(std::string_view line) const {
  std::vector<ByteRange> out;
  thread_local std::string key;
  thread_local std::vector<std::uint32_t> origins;
  std::string_view hay = line;
  if (folding_) {
    key.clear();
    origins.clear();
    append_search_key(line, key, &origins);
    hay = key;
  }
  std::size_t pos = 0;
  ByteRange k{};
  while (find(hay, pos, k)) {
    if (k.end == k.begin) {
      pos = next_start(hay, k.begin);
      continue;
    }
    ByteRange r = k;
    if (folding_) {
      // A match that starts or ends inside one code point's key takes in that code point whole.
      r.begin = origins[k.begin];
      const std::size_t last = origins[k.end - 1];
      r.end = last + decode_utf8(line, last).length;
    }
    if (whole_word_ && !(is_edge(line, r.begin) && is_edge(line, r.end))) {
      pos = next_start(hay, k.begin);
      continue;
    }
    if (!out.empty() && r.begin < out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
    pos = k.end;
  }
  return out;
}

namespace {

// The next place at or after a position that one source of candidates gives, asked again only
// once the search has moved past the place it gave last.
class NextPlace {
 public:
  template <typename Find>
  std::size_t at_or_after(std::size_t pos, const Find& find) {
    if (!asked_ || (place_ != kNotFound && place_ < pos)) {
      place_ = find(pos);
      asked_ = true;
    }
    return place_;
  }

 private:
  bool asked_ = false;
  std::size_t place_ = kNotFound;
};

// Walks forward through a text's lines: the number and bounds of the line holding a place.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  // The line holding `at` (not before the line last given); answers its number.
  std::size_t line_at(std::size_t at, std::string_view& line, std::size_t& end) {
    if (at > start_) {
      const std::size_t feeds = count_line_feeds(text_.data() + start_, at - start_);
      if (feeds > 0) {
        const void* nl = memrchr(text_.data() + start_, '\n', at - start_);
        start_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) + 1;
        number_ += feeds;
      }
    }
    const void* nl = std::memchr(text_.data() + at, '\n', text_.size() - at);
    end = nl == nullptr ? text_.size()
                        : static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data());
    line = text_.substr(start_, end - start_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return number_;
  }

  // Moves to the line after the one that ends at `end`; false at the end of the text.
  bool next_line(std::size_t end) {
    if (end >= text_.size()) return false;
    start_ = end + 1;
    ++number_;
    return true;
  }

  std::size_t start() const { return start_; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;   // where the current line starts
  std::size_t number_ = 1;  // its 1-based number
};

}  // namespace

void TextMatcher::for_each_matching_line(std::string_view text, bool needs_full_key,
                                         std::string& scratch, const LineVisitor& visit,
                                         const std::function<bool()>& stop) const {
  // A line is matched without its carriage return, where "$" of the whole text would not see
  // the line's end, and \A and \z are the ends of each line, not of the text: in such cases
  // every line is matched in full.
  const bool every_line = text_edges_ || (may_end_at_line_end_ &&
                                          std::memchr(text.data(), '\r', text.size()) != nullptr);
  if (every_line) {
    LineCursor cursor(text);
    std::string_view line;
    std::size_t end = 0;
    do {
      if (stop && stop()) return;
      const std::size_t no = cursor.line_at(cursor.start(), line, end);
      const std::vector<ByteRange> ranges = match_line(line);
      if (!ranges.empty()) visit(no, line, ranges);
    } while (cursor.next_line(end));
    return;
  }
  // A pattern that may match any folding code point, on a text that has some: the whole key.
  if (folding_ && regex_ && !raw_ && atom_finders_.empty() && needs_full_key) {
    visit_key_lines(text, scratch, visit, stop);
    return;
  }
  visit_candidate_lines(text, needs_full_key, visit, stop);
}

void TextMatcher::visit_candidate_lines(std::string_view text, bool needs_full_key,
                                        const LineVisitor& visit,
                                        const std::function<bool()>& stop) const {
  // Two sources of places where a match may be: the text searched as it is, and the code points
  // whose keys the text search cannot see (lines holding one are matched by their keys).
  const CodePointSet* dirty = nullptr;
  if (!atom_finders_.empty()) {
    dirty = atom_watch_.get();
  } else if (folding_ && needs_full_key) {
    dirty = watch_.get();
  }
  std::vector<NextPlace> pieces(atom_finders_.size());
  NextPlace found, watched;
  auto next_found = [&](std::size_t pos) {
    if (!atom_finders_.empty()) {
      std::size_t best = kNotFound;
      for (std::size_t a = 0; a < atom_finders_.size(); ++a) {
        const std::size_t at = pieces[a].at_or_after(
            pos, [&](std::size_t from) { return atom_finders_[a].find(text, from); });
        best = std::min(best, at);
      }
      return best;
    }
    return found.at_or_after(pos, [&](std::size_t from) {
      if (!regex_) return finder_.find(text, from);
      ByteRange hit{};
      const bool any = folding_ ? find_raw(text, from, hit) : find(text, from, hit);
      return any ? hit.begin : kNotFound;
    });
  };
  LineCursor cursor(text);
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = next_found(pos);
    if (dirty != nullptr) {
      at = std::min(at, watched.at_or_after(pos, [&](std::size_t from) {
        return next_watched(text, from, *dirty);
      }));
    }
    if (at == kNotFound) return;
    if (stop && stop()) return;
    std::string_view line;
    std::size_t end = 0;
    const std::size_t no = cursor.line_at(at, line, end);
    const std::vector<ByteRange> ranges = match_line(line);
    if (!ranges.empty()) visit(no, line, ranges);
    if (!cursor.next_line(end)) return;
    pos = cursor.start();
  }
}

void TextMatcher::visit_key_lines(std::string_view text, std::string& scratch,
                                  const LineVisitor& visit,
                                  const std::function<bool()>& stop) const {
  scratch.clear();
  append_search_key(text, scratch);
  const std::string_view hay = scratch;
  // The key has the text's line feeds, so the n-th line of one is the n-th line of the other.
  LineCursor hay_cursor(hay), text_cursor(text);
  std::size_t pos = 0;
  ByteRange hit{};
  while (find(hay, pos, hit)) {
    if (stop && stop()) return;
    std::string_view hay_line, line;
    std::size_t hay_end = 0, end = 0;
    const std::size_t no = hay_cursor.line_at(hit.begin, hay_line, hay_end);
    // The text's line of the same number.
    std::size_t text_no = text_cursor.line_at(text_cursor.start(), line, end);
    while (text_no < no) {
      text_cursor.next_line(end);
      text_no = text_cursor.line_at(text_cursor.start(), line, end);
    }
    const std::vector<ByteRange> ranges = match_line(line);
    if (!ranges.empty()) visit(no, line, ranges);
    if (!hay_cursor.next_line(hay_end)) return;
    pos = hay_cursor.start();
  }
}

}  // namespace scrivlet
