#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/clip/entities.h"
#include "core/clip/pattern_cache.h"
#include "core/clip/text_rules.h"
#include "core/clip/utf8_scan.h"

namespace scrivlet {
namespace {

std::string utf8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// \s must be exactly the White_Space property, \d exactly Nd, and \S the complement of \s, also
// inside brackets: RE2's own classes are ASCII-only, so this is what the translation is for.
TEST(ClipPatternCache, ClassesFollowUnicodeProperties) {
  auto space = cached_pattern(R"(\s)");
  auto non_space = cached_pattern(R"([\S])");
  auto digit = cached_pattern(R"(\d)");
  auto any = cached_pattern(R"((?s)[\s\S])");
  ASSERT_TRUE(space && non_space && digit && any);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text = utf8(c);
    bool white = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
    bool nd = u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
    ASSERT_EQ(re2::RE2::FullMatch(text, **space), white)
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(re2::RE2::FullMatch(text, **non_space), !white)
        << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(re2::RE2::FullMatch(text, **digit), nd) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_TRUE(re2::RE2::FullMatch(text, **any)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(ClipPatternCache, TranslationLeavesOtherEscapesAlone) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  } cases[] = {
      {R"(a\\s)", "a\\s", true},         // an escaped backslash then a plain "s"
      {R"([\]\s]+)", "]\u3000]", true},  // an escaped bracket does not end the class
      {R"([]\s]+)", "]\u00A0", true},    // nor does a leading one
      {R"([[:alpha:]\d]+)", "a\u0663", true},
      {R"(\Q\s\E)", "\\s", true},  // quoted text stays literal
      {R"(\D)", "\u0663", false},
      {R"(x\sy)", "x\u2028y", true},
  };
  for (const auto& c : cases) {
    auto re = cached_pattern(c.pattern);
    ASSERT_TRUE(re) << c.pattern;
    EXPECT_EQ(re2::RE2::FullMatch(c.subject, **re), c.matches) << c.pattern;
  }
}

TEST(ClipPatternCache, CompilesEachPatternOnceEvenUnderContention) {
  const std::string pattern = R"((?is)<clip-cache-probe[^>]*>([\s\S]*?)</clip-cache-probe>)";
  std::size_t before = pattern_compile_count();
  std::vector<std::thread> threads;
  std::vector<const re2::RE2*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 200; ++round) {
        auto re = cached_pattern(pattern);
        if (re) seen[i] = *re;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(pattern_compile_count(), before + 1);
  for (const re2::RE2* re : seen) EXPECT_EQ(re, seen[0]);
}

TEST(ClipPatternCache, BadPatternFailsOnceAndIsNotRetried) {
  std::size_t before = pattern_compile_count();
  for (int i = 0; i < 3; ++i) {
    auto re = cached_pattern("(?is)<unclosed(");
    ASSERT_FALSE(re);
    EXPECT_EQ(re.error(), "bad regex");
  }
  EXPECT_EQ(pattern_compile_count(), before + 1);
  auto replaced = replace_all("text", "(?is)<unclosed(", "");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), "bad regex");
}

TEST(ClipTextRules, CaptureFirst) {
  struct Case {
    const char* text;
    const char* pattern;
    std::optional<std::string> want;
  } cases[] = {
      {"<b>one</b><b>two</b>", R"((?is)<b>([\s\S]*?)</b>)", "one"},
      {"<B>\nx\n</b>", R"((?is)<b>([\s\S]*?)</b>)", "\nx\n"},
      {"none here", R"((?is)<b>([\s\S]*?)</b>)", std::nullopt},
      {"ab", R"(a(x)?b)", std::nullopt},  // group 1 took no part
      {"a<>b", R"(<([^>]*)>)", ""},       // group 1 matched empty text
      {"中文<i>字</i>", R"(<i>(.)</i>)", "字"},
  };
  for (const auto& c : cases) {
    auto got = capture_first(c.text, c.pattern);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ClipTextRules, ReplaceAllIsLiteralAndLeftToRight) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* want;
  } cases[] = {
      {"<p>a</p><p>b</p>", "(?is)</p>", "\n", "<p>a\n<p>b\n"},
      {"aaa", "aa", "b", "ba"},                    // no overlapping matches
      {"x1y", R"((\d))", R"(\1$1)", R"(x\1$1y)"},  // group references are not expanded
      {"abc", "x*", "-", "-a-b-c-"},               // empty matches, one per position
      {"日本", "x*", "|", "|日|本|"},              // never splitting a character
  };
  for (const auto& c : cases) {
    auto got = replace_all(c.text, c.pattern, c.replacement);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text << " / " << c.pattern;
  }
}

// Elements found without capturing answer the groups the whole pattern would, on the openings
// that need no word boundary (a body or br tag taken for b), openings whose attribute holds "</"
// or ">", nesting, case, unclosed elements and elements spanning lines.
TEST(ClipTextRules, ElementsMatchTheirWholePattern) {
  const Rewrite show = [](MatchGroups g) -> Result<std::string> {
    std::string out = "{";
    for (std::string_view part : g)
      out += std::to_string(part.size()) + ":" + std::string(part) + "|";
    return out + "}";
  };
  struct Rule {
    const char* open;
    const char* close;
  } rules[] = {
      {R"((?is)<(?:strong|b)[^>]*>)", "</(?:strong|b)>"},
      {R"((?is)<a[^>]*?href=["']([^"']+)["'][^>]*>)", "</a>"},
      {R"((?is)<li[^>]*>)", "</li>"},
  };
  const char* texts[] = {
      "<body><p>x</p><b>bold</b> and <STRONG class=k>strong</Strong></body>",
      "<br><blockquote>q</blockquote> tail </b>",
      "<a href=\"x\" title='</a>'>link</a> <a data-x=\">\" href='y'>two</a>",
      "<a href=\"a>b\">t</a><a href=''>empty</a><a name=n>no href</a> <a href=\"z\">",
      "<li>one<li>two</li>\n<link rel=x>\n<li>three\n</li>",
      "<b><b>nested</b></b> <b>unclosed",
      "",
      "plain text, no tags",
  };
  for (const Rule& rule : rules) {
    const std::string whole = std::string(rule.open) + R"(([\s\S]*?))" + rule.close;
    for (const char* text : texts) {
      auto expected = replace_each(text, whole, show);
      auto got = replace_elements(text, rule.open, rule.close, show);
      ASSERT_TRUE(expected && got) << whole;
      EXPECT_EQ(*got, *expected) << whole << " on " << text;
    }
  }
}

TEST(ClipTextRules, TrimAndCollapseUseUnicodeWhiteSpace) {
  struct Case {
    std::string text;
    std::string trimmed;
    std::string collapsed;
  } cases[] = {
      {"  a  b  ", "a  b", "a b"},
      {"\u3000\u00A0标题\u2003\u2028", "标题", "标题"},
      {"\r\nline one\r\n\tline two\n", "line one\r\n\tline two", "line one line two"},
      {"a\u200Bb", "a\u200Bb", "a\u200Bb"},  // zero width space is not white space
      {"\u0085\u1680\u202F\u205F", "", ""},
      {"", "", ""},
      {"x\xFF y", "x\xFF y", "x\xFF y"},  // a malformed byte is kept, not taken for space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(collapse_whitespace(c.text), c.collapsed) << c.text;
  }
}

TEST(ClipEntities, DecodesTwelveNamesThenNumericReferences) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"a&nbsp;b&amp;c&lt;d&gt;e&quot;f&#39;g&apos;h", "a b&c<d>e\"f'g'h"},
      {"&ldquo;x&rdquo; &mdash; &ndash; &hellip;", "“x” — – …"},
      {"&amp;lt;", "<"},  // "&amp;" goes first, so a double escape decodes fully
      {"&amp;#65;", "A"},
      {"&NBSP; &Amp; &rsquo; &copy;", "&NBSP; &Amp; &rsquo; &copy;"},
      {"&#20013;&#x6587;&#x4E2D;", "中文中"},
      {"&#X41;", "&#X41;"},
      {"[&#0;]", std::string("[\0]", 3)},
      {"[&#xD800;][&#55296;][&#x110000;]", "[][][]"},
      {"[&#x10FFFF;]", "[\U0010FFFF]"},
      {"[&#\u0661\u0662;]", "[]"},   // Arabic-Indic digits match the pattern but are no number
      {"&#1234567;", "&#1234567;"},  // seven digits: not a reference
  };
  for (const auto& c : cases) {
    auto got = decode_entities(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

}  // namespace
}  // namespace scrivlet
