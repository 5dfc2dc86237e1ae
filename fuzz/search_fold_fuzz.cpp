// The quick way of finding matching lines (the text searched as it is wherever the scan saw none
// of the watched code points) must find exactly the lines, and the same matches, as matching
// every line by its search key. Input: one byte of options (1 keeps case, 2 whole words,
// 4 regular expression), the query, a zero byte, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/text_matcher.h"
#include "core/search/utf8_scan.h"

using namespace scrivlet;

namespace {

struct Found {
  std::size_t line;
  std::vector<ByteRange> ranges;
  bool operator==(const Found&) const = default;
};

std::vector<Found> by_scan(const TextMatcher& m, std::string_view text, bool full) {
  std::vector<Found> out;
  std::string scratch;
  m.for_each_matching_line(text, full, scratch,
                           [&](std::size_t no, std::string_view, const std::vector<ByteRange>& r) {
                             out.push_back({no, r});
                           });
  return out;
}

// Every line matched on its own: the rules themselves.
std::vector<Found> by_line(const TextMatcher& m, std::string_view text) {
  std::vector<Found> out;
  std::size_t no = 1, start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<ByteRange> r = m.match_line(line);
    if (!r.empty()) out.push_back({no, std::move(r)});
    if (nl == std::string_view::npos) break;
    start = nl + 1;
    ++no;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t zero = input.find('\0');
  if (zero == std::string_view::npos) return 0;
  const std::string_view query = input.substr(0, zero);
  const std::string_view text = input.substr(zero + 1);
  if (query.size() > 64 || !scan_utf8(query, nullptr).valid) return 0;
  TextSearchOptions options;
  options.case_sensitive = (data[0] & 1) != 0;
  options.whole_word = (data[0] & 2) != 0;
  options.regex = (data[0] & 4) != 0;
  auto matcher = TextMatcher::make(query, options);
  if (!matcher) return 0;
  const Utf8Scan scan = scan_utf8(text, matcher->fold_watch());
  if (!scan.valid) return 0;
  const std::vector<Found> quick = by_scan(*matcher, text, scan.watched);
  if (quick != by_scan(*matcher, text, true) || quick != by_line(*matcher, text)) std::abort();
  return 0;
}
