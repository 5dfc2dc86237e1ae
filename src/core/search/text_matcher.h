// The matching rules of the full-text search: a fixed string or a regular expression (RE2, never
// a backtracking engine), with or without case (by the search key of search_fold.h), and
// optionally whole words only. Matches never span lines. Safe to share between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"
#include "core/search/byte_search.h"
#include "core/search/search_fold.h"

namespace re2 {
class RE2;
}  // namespace re2

namespace scrivlet {

struct TextSearchOptions {
  bool case_sensitive = false;
  bool whole_word = false;
  bool regex = false;
};

// Bytes [begin, end) of a line.
struct ByteRange {
  std::size_t begin;
  std::size_t end;
  bool operator==(const ByteRange&) const = default;
};

class TextMatcher {
 public:
  // Fails with a readable text for an empty query or a regular expression that does not compile.
  static Result<TextMatcher> make(std::string_view query, const TextSearchOptions& options);

  TextMatcher(TextMatcher&&) noexcept;
  TextMatcher& operator=(TextMatcher&&) noexcept;
  ~TextMatcher();

  // The matches in one line (valid UTF-8, no line feed), left to right, never overlapping and
  // never empty. A whole-word match has no letter or digit right before or after it, unless
  // that neighbour or the match's own edge is a CJK character: CJK text has no spaces between
  // words, so a run of it matches anywhere.
  std::vector<ByteRange> match_line(std::string_view line) const;

  // Calls `visit` with the 1-based number, text (without a trailing carriage return) and matches
  // of every line of `text` (valid UTF-8) that has one. `needs_full_key` is what scan_utf8 found
  // watching fold_watch(): without such code points the cheap ASCII key stands in for the full
  // one. `scratch`
  // is reused between calls to spare allocations.
  using LineVisitor =
      std::function<void(std::size_t line, std::string_view text, const std::vector<ByteRange>&)>;
  // `stop` is asked before every line that is matched in full: true leaves the text there.
  void for_each_matching_line(std::string_view text, bool needs_full_key, std::string& scratch,
                              const LineVisitor& visit,
                              const std::function<bool()>& stop = {}) const;

  bool case_sensitive() const { return !folding_; }
  // The code points a text must be checked for before the cheap key may stand in for the full
  // one; null when matching keeps case.
  const CodePointSet* fold_watch() const { return watch_.get(); }
  // What for_each_matching_line needs scan_utf8 to look for in a text: fold_watch(), or null
  // when the matcher finds the places it needs on its own.
  const CodePointSet* scan_watch() const { return atom_finders_.empty() ? watch_.get() : nullptr; }

 private:
  TextMatcher() = default;
  // The first match in `hay` at or after `from`, in the key space when folding.
  bool find(std::string_view hay, std::size_t from, ByteRange& found) const;
  // Where a match of the key could begin in `text` itself, whose watched code points (see
  // fold_watch) are absent: a line without such a place has no match, and a line with one is
  // matched in full. Never misses a match; may find places that are not.
  bool find_raw(std::string_view text, std::size_t from, ByteRange& found) const;
  // The lines of a text that may hold a match, each matched in full: see for_each_matching_line.
  void visit_candidate_lines(std::string_view text, bool needs_full_key, const LineVisitor& visit,
                             const std::function<bool()>& stop) const;
  // The same for a text searched by its whole search key.
  void visit_key_lines(std::string_view text, std::string& scratch, const LineVisitor& visit,
                       const std::function<bool()>& stop) const;

  bool folding_ = false;
  bool whole_word_ = false;
  bool may_end_at_line_end_ = false;  // a pattern with "$" in it
  bool text_edges_ = false;           // a pattern with \A or \z in it
  std::string needle_;                // fixed strings: the needle (its search key when folding)
  // Fixed strings: finds the needle in the text itself, its ASCII letters in either case when
  // folding.
  LiteralFinder finder_;
  std::unique_ptr<re2::RE2> regex_;  // regular expressions
  // Without case: the needle, or a pattern made of the characters it lists, written for text
  // that is not folded, each character widened to a class of itself and of the characters
  // whose key is that character alone.
  std::unique_ptr<re2::RE2> raw_;
  std::shared_ptr<const CodePointSet> watch_;
  // Regular expressions: literal pieces, one of which (its ASCII letters in either case) every
  // line with a match holds in its search key. Only lines holding one, or holding a code point of
  // atom_watch_ (whose key could make one), are matched.
  std::vector<LiteralFinder> atom_finders_;
  std::shared_ptr<const CodePointSet> atom_watch_;  // null when keeping case
};

// The memory RE2 may use for one pattern; a pattern that needs more is refused.
inline constexpr std::int64_t kRegexMemoryBudget = 64 << 20;

// The pattern with its literal characters replaced by their search keys (escapes, class names
// and group flags kept), each key character that is a pattern operator escaped: what a
// case-insensitive pattern is matched with against the search key of a text.
std::string fold_pattern_literals(std::string_view pattern);

}  // namespace scrivlet
