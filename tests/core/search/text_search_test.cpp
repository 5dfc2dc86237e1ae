#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/search/search_text_command.h"
#include "core/search/text_matcher.h"
#include "core/search/text_search.h"
#include "core/search/utf8_scan.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

constexpr TextSearchOptions kFolded{false, false, false};
constexpr TextSearchOptions kExact{true, false, false};
constexpr TextSearchOptions kWord{false, true, false};
constexpr TextSearchOptions kRegex{false, false, true};
constexpr TextSearchOptions kExactRegex{true, false, true};
constexpr TextSearchOptions kWordRegex{false, true, true};

// The line with every match put between « and ».
std::string marked(std::string_view line, const std::vector<ByteRange>& ranges) {
  std::string out;
  std::size_t at = 0;
  for (const ByteRange& r : ranges) {
    out.append(line.substr(at, r.begin - at)).append("«");
    out.append(line.substr(r.begin, r.end - r.begin)).append("»");
    at = r.end;
  }
  return out.append(line.substr(at));
}

struct MatchCase {
  const char* what;
  const char* line;
  const char* query;
  TextSearchOptions options;
  const char* expected;  // the line with its matches marked; the bare line when none
};

TEST(TextMatcher, MatchesByTheRules) {
  const MatchCase cases[] = {
      {"fold: capital DZ digraph", "Ǆungla", "ǆ", kFolded, "«Ǆ»ungla"},
      {"fold: title-case digraph", "a ǅ b", "Ǆ", kFolded, "a «ǅ» b"},
      {"fold: digraph as two letters", "dž", "ǅ", kFolded, "«dž»"},
      {"fold: full-width text", "ＡＢＣ全角", "abc", kFolded, "«ＡＢＣ»全角"},
      {"fold: full-width query", "xabcx", "ＡＢＣ", kFolded, "x«abc»x"},
      {"fold: sharp s expands", "Straße", "STRASSE", kFolded, "«Straße»"},
      {"fold: a match inside an expansion takes the whole letter", "Straße", "s", kFolded,
       "«S»tra«ß»e"},
      {"fold: Kelvin sign", "300 K", "k", kFolded, "300 «K»"},
      {"fold: soft hyphen ignored", "co\u00ADoperate", "Cooperate", kFolded, "«co\u00ADoperate»"},
      {"fold: Greek final sigma", "ΟΔΟΣ οδος", "οδοσ", kFolded, "«ΟΔΟΣ» «οδος»"},
      {"exact: case kept", "Apple apple", "apple", kExact, "Apple «apple»"},
      {"exact: no width folding", "ＡＢＣ", "ABC", kExact, "ＡＢＣ"},
      {"Chinese needs no word splitting", "我们学习中文很开心", "中文", kFolded,
       "我们学习«中文»很开心"},
      {"repeated matches do not overlap", "aaaa", "aa", kFolded, "«aa»«aa»"},
      {"word: letters and underscores join", "cat concat cat_ cats cat.", "cat", kWord,
       "«cat» concat cat_ cats «cat»."},
      {"word: digits join", "v2 2x 2", "2", kWord, "v2 2x «2»"},
      {"word: CJK run matches inside", "学习中文很难", "中文", kWord, "学习«中文»很难"},
      {"word: Latin beside CJK", "中文abc文", "abc", kWord, "中文«abc»文"},
      {"word: kana", "カタカナです", "カナ", kWord, "カタ«カナ»です"},
      {"word: accented letter joins", "café cafe", "caf", kWord, "café cafe"},
      {"word: a combining mark joins", "cafe\u0301 cafe", "cafe", kWord, "cafe\u0301 «cafe»"},
      {"fold: full-width letters in a word", "ＴＯＤＯ（整理） todo", "todo", kWord,
       "«ＴＯＤＯ»（整理） «todo»"},
      {"regex: digits", "id: 42, id: 7", R"(id: \d+)", kExactRegex, "«id: 42», «id: 7»"},
      {"regex: Unicode digits", "编号：４２", R"(\d+)", kExactRegex, "编号：«４２»"},
      {"regex: Unicode spaces", "a\u3000b", R"(a\sb)", kExactRegex, "«a\u3000b»"},
      {"regex: full-width brackets are literals", "见（注）", "（注）", kRegex, "见«（注）»"},
      {"regex: folded digraph repeated", "ǄǄ x", "ǆ+", kRegex, "«ǄǄ» x"},
      {"regex: folded letters in a class", "Ａ-b", "[ａ]", kRegex, "«Ａ»-b"},
      {"regex: escapes keep their case", "a1 B2", R"(\S\d)", kRegex, "«a1» «B2»"},
      {"regex: ^ is the line start", "foo bar", "^bar", kRegex, "foo bar"},
      {"regex: $ is the line end", "foo bar", "bar$", kRegex, "foo «bar»"},
      {"regex: empty matches are not matches", "abc", "x*", kRegex, "abc"},
      {"regex: whole word", "cat cats catsup", "cats?", kWordRegex, "«cat» «cats» catsup"},
      {"regex: case kept", "Foo foo", "foo", kExactRegex, "Foo «foo»"},
  };
  for (const MatchCase& c : cases) {
    auto matcher = TextMatcher::make(c.query, c.options);
    ASSERT_TRUE(matcher) << c.what << ": " << matcher.error();
    EXPECT_EQ(marked(c.line, matcher->match_line(c.line)), c.expected) << c.what;
  }
}

TEST(TextMatcher, RefusesBadQueries) {
  const struct {
    const char* query;
    TextSearchOptions options;
    const char* error;
  } cases[] = {
      {"", kFolded, "搜索内容为空"},
      {"\u00AD", kFolded, "搜索内容为空"},  // a query that folds away entirely
      {"(abc", kRegex, "正则表达式无效: missing ): (abc"},
      {"a**", kExactRegex, "正则表达式无效: bad repetition operator: **"},
      // Too large for the memory budget: refused at once rather than left to run.
      {R"([\p{Han}\pL\pN]{300}z)", kRegex, "正则表达式无效: 表达式过于复杂，超出内存上限"},
  };
  for (const auto& c : cases) {
    auto matcher = TextMatcher::make(c.query, c.options);
    ASSERT_FALSE(matcher) << c.query;
    EXPECT_EQ(matcher.error(), c.error);
  }
}

TEST(TextMatcher, FindsLinesOfAWholeText) {
  struct Line {
    std::size_t no;
    std::string text;
    std::string marked;
  };
  // Full-width text changes the key's byte lengths, line endings vary, and a regex must not match
  // across a line feed.
  const std::string text = "ＡＢＣ one\r\nnothing\nabc\nab\nc\nlast abc";
  for (const auto& options : {kFolded, kRegex}) {
    auto matcher = TextMatcher::make("abc", options);
    ASSERT_TRUE(matcher);
    std::vector<Line> lines;
    std::string scratch;
    matcher->for_each_matching_line(text, true, scratch,
                                    [&](std::size_t no, std::string_view line, const auto& r) {
                                      lines.push_back({no, std::string(line), marked(line, r)});
                                    });
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].no, 1U);
    EXPECT_EQ(lines[0].marked, "«ＡＢＣ» one");
    EXPECT_EQ(lines[1].no, 3U);
    EXPECT_EQ(lines[2].no, 6U);
    EXPECT_EQ(lines[2].marked, "last «abc»");
  }
}

// Without case, a text holding none of the watched code points is searched as it is, and only the
// lines found there are matched by their keys; it must find what matching by the full key finds.
TEST(TextMatcher, UnfoldedTextFindsWhatTheFullKeyFinds) {
  const struct {
    const char* text;
    const char* query;
    TextSearchOptions options;
    bool unfolded;      // whether the text is searched as it is
    std::size_t lines;  // lines found
  } cases[] = {
      {"中文，全角逗号\nSerendipity，again", "serendipity", kFolded, true, 1},
      {"ＳＥＲＥＮＤＩＰＩＴＹ，\nx", "serendipity", kFolded, false, 1},
      {"ser\u00ADendipity，", "serendipity", kFolded, false, 1},  // a soft hyphen joins the word
      {"Straße，", "strasse", kFolded, false, 1},
      {"ǅungla Ǆ", "dž", kFolded, false, 1},
      {"a,b，c", "a,b", kFolded, false, 1},  // the full-width comma folds to a comma of the needle
      {"ｱ 量子，纠缠", "量子", kFolded, true, 1},
      {"300 K\nk", "k", kFolded, true, 2},
      {"x\nthe Budget Report，ＴＯＤＯ", R"((meeting|budget)\sreport)", kRegex, true, 1},
      {"ＢＵＤＧＥＴ　ｒｅｐｏｒｔ", R"((meeting|budget)\sreport)", kRegex, true, 1},
      {"Straße", "stra(ss|x)e", kRegex, false, 1},
      {"budget\u00ADreport", "budget.report", kRegex, false, 0},
      {"id ４２，and ①\n２０２４", R"(\d+)", kRegex, true, 2},
      {"Ｘ-ray，x-ray", "[a-z]-ray", kRegex, true, 1},
      {"year ２０２４", "20[0-9]{2}", kWordRegex, true, 1},
      {"plain ascii Text", "[a-z]+ t", kRegex, true, 1},
      {"ＴＯＤＯ（整理）", "todo", kWord, false, 1},
  };
  for (const auto& c : cases) {
    auto matcher = TextMatcher::make(c.query, c.options);
    ASSERT_TRUE(matcher) << c.query;
    const Utf8Scan scan = scan_utf8(c.text, matcher->fold_watch());
    EXPECT_EQ(!scan.watched, c.unfolded) << c.text;
    auto lines = [&](bool full) {
      std::vector<std::string> out;
      std::string scratch;
      matcher->for_each_matching_line(c.text, full, scratch,
                                      [&](std::size_t no, std::string_view line, const auto& r) {
                                        out.push_back(std::to_string(no) + marked(line, r));
                                      });
      return out;
    };
    EXPECT_EQ(lines(scan.watched), lines(true)) << c.text;
    EXPECT_EQ(lines(true).size(), c.lines) << c.text;
  }
}

// Matching a whole text finds the lines that matching each line on its own finds, also where the
// pattern looks at the ends of lines of a text with carriage returns.
TEST(TextMatcher, WholeTextAgreesWithLineByLine) {
  const std::string text = "one foo\r\ntwo foo\r\nfoo three\n";
  for (const char* query : {"foo$", R"(\Afoo)", R"(foo\z)"}) {
    auto matcher = TextMatcher::make(query, kRegex);
    ASSERT_TRUE(matcher) << query;
    std::vector<std::size_t> found;
    std::string scratch;
    matcher->for_each_matching_line(
        text, true, scratch, [&](std::size_t no, auto, const auto&) { found.push_back(no); });
    const std::vector<std::size_t> expected = std::string_view(query) == R"(\Afoo)"
                                                  ? std::vector<std::size_t>{3}
                                                  : std::vector<std::size_t>{1, 2};
    EXPECT_EQ(found, expected) << query;
  }
}

// A pattern without case first looks for its literal pieces in the text's key; a note is passed
// over only when the pattern cannot match there.
TEST(TextMatcher, PatternPrefilterPassesOverOnlyWhatCannotMatch) {
  const struct {
    const char* text;
    std::size_t lines;
  } cases[] = {
      {"x\nthe Budget Report is due", 1},
      {"ＢＵＤＧＥＴ　ｒｅｐｏｒｔ", 1},  // full-width, and an ideographic space for \s
      {"meeting report\nbudget report", 2},
      {"budget\nreport", 0},
      {"nothing here", 0},
  };
  auto matcher = TextMatcher::make(R"((meeting|budget)\sreport)", kRegex);
  ASSERT_TRUE(matcher);
  for (const auto& c : cases) {
    const Utf8Scan scan = scan_utf8(c.text, matcher->fold_watch());
    std::size_t lines = 0;
    std::string scratch;
    matcher->for_each_matching_line(c.text, scan.watched, scratch,
                                    [&](std::size_t, std::string_view, const auto&) { ++lines; });
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(Utf8Scan, TellsUtf8AndFoldingText) {
  const struct {
    std::string bytes;
    bool valid;
    bool folds;
  } cases[] = {
      {"plain ASCII text that is longer than sixteen bytes", true, false},
      {"中文，全角逗号", true, true},  // the full-width comma folds
      {"中文。句号", true, false},
      {"emoji 😀 and 𠀀", true, false},
      {"\xC3\xA9t\xC3\xA9", true, false},
      {"caf\xE9", false, false},                           // Latin-1
      {"\xC0\xAF", false, false},                          // overlong
      {"\xE0\x80\xAF", false, false},                      // overlong, three bytes
      {"\xED\xA0\x80", false, false},                      // a surrogate
      {"\xF4\x90\x80\x80", false, false},                  // past U+10FFFF
      {"ends inside a character \xE4\xB8", false, false},  // cut short
      {"\x80 alone", false, false},
  };
  for (const auto& c : cases) {
    for (auto scan_with : {&scan_utf8, &scan_utf8_scalar}) {
      const Utf8Scan scan = scan_with(c.bytes, &folding_beyond_ascii());
      EXPECT_EQ(scan.valid, c.valid) << c.bytes;
      if (c.valid) {
        EXPECT_EQ(scan.watched, c.folds) << c.bytes;
      }
    }
  }
}

// The vector check agrees with the one character at a time on texts made of valid and broken
// pieces, at every position relative to its sixteen-byte blocks.
TEST(Utf8Scan, VectorCheckAgreesWithTheSimpleOne) {
  const std::string pieces[] = {"a",
                                "0123456789abcdef",
                                "é",
                                "中",
                                "😀",
                                "\x80",
                                "\xC0\xAF",
                                "\xE0\x9F\x80",
                                "\xED\xA0\x80",
                                "\xF4\x90\x80\x80",
                                "\xE4\xB8",
                                "\xF0\x9F\x98",
                                "\xFF",
                                "\xC2"};
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::uint32_t count = next() % 12;
    for (std::uint32_t k = 0; k < count; ++k) {
      // Mostly valid pieces, so that one broken piece decides.
      const std::uint32_t pick = next() % 100 < 90 ? next() % 5 : 5 + next() % 9;
      text += pieces[pick];
    }
    ASSERT_EQ(scan_utf8(text, nullptr).valid, scan_utf8_scalar(text, nullptr).valid)
        << ::testing::PrintToString(text);
  }
}

TEST(TextSearch, SendsLinesWithUtf16Ranges) {
  // An astral character before the match counts two UTF-16 units.
  const std::vector<ByteRange> ranges{{4, 7}};
  Json j = line_json(12, "😀abc", ranges);
  EXPECT_EQ(j["line"], 12);
  EXPECT_EQ(j["text"], "😀abc");
  EXPECT_EQ(j["text_start"], 0);
  EXPECT_EQ(j["ranges"], Json::parse("[[2,5]]"));
  // A long line is cut before its match, and the ranges stay counted in the whole line.
  std::string long_line(2000, 'x');
  long_line += "中needle";
  auto matcher = TextMatcher::make("needle", kFolded);
  Json cut = line_json(1, long_line, matcher->match_line(long_line));
  EXPECT_EQ(cut["ranges"], Json::parse("[[2001,2007]]"));
  const std::size_t start = cut["text_start"].get<std::size_t>();
  EXPECT_LT(start, 2001U);
  EXPECT_NE(cut["text"].get<std::string>().find("中needle"), std::string::npos);
}

TEST(TextSearch, SearchesNotesOfATreeAndCountsWhatItSkips) {
  testing::TempDir dir;
  dir.file("a.md", "title\nthe Needle here\n");
  dir.file("sub/b.markdown", "NEEDLE\nno\nneedle needle\n");
  dir.file("sub/c.txt", "nothing\n");
  dir.file("sub/latin1.md", "needle caf\xE9\n");  // not UTF-8
  dir.file("image.png", "needle");                // not a note
  dir.file(".hidden/d.md", "needle");             // hidden
  auto matcher = TextMatcher::make("needle", kFolded);
  ASSERT_TRUE(matcher);
  std::vector<Json> notes;
  TextSearchHooks hooks;
  hooks.batch = [&](Json batch) {
    for (auto& n : batch) notes.push_back(n);
  };
  TextSearchTotals totals = search_text(dir.path(), *matcher, hooks);
  EXPECT_EQ(totals.notes_searched, 4U);
  EXPECT_EQ(totals.notes_matched, 2U);
  EXPECT_EQ(totals.lines_matched, 3U);
  EXPECT_EQ(totals.matches, 4U);
  EXPECT_EQ(totals.skipped_not_utf8, 1U);
  EXPECT_FALSE(totals.cancelled);
  ASSERT_EQ(notes.size(), 2U);
  std::sort(notes.begin(), notes.end(),
            [](const Json& x, const Json& y) { return x["path"] < y["path"]; });
  EXPECT_EQ(notes[0]["path"], dir / "a.md");
  EXPECT_EQ(notes[0]["lines"], Json::parse(R"([{"line":2,"text":"the Needle here",
                                               "text_start":0,"ranges":[[4,10]]}])"));
  EXPECT_EQ(notes[1]["path"], dir / "sub/b.markdown");
  EXPECT_EQ(notes[1]["line_count"], 2);
  EXPECT_EQ(notes[1]["match_count"], 3);
  EXPECT_EQ(notes[1]["lines"][1]["ranges"], Json::parse("[[0,6],[7,13]]"));

  // A search told to stop reports that it was stopped.
  hooks.stop = [] { return true; };
  notes.clear();
  EXPECT_TRUE(search_text(dir.path(), *matcher, hooks).cancelled);
  EXPECT_TRUE(notes.empty());
}

// Every note's matching lines, by path, as "line:marked text".
std::map<std::string, std::vector<std::string>> found_lines(const std::string& root,
                                                            const TextMatcher& matcher,
                                                            const NoteReadLimits& limits,
                                                            TextSearchTotals& totals) {
  std::map<std::string, std::vector<std::string>> out;
  TextSearchHooks hooks;
  hooks.batch = [&](Json batch) {
    for (auto& n : batch) {
      for (auto& l : n["lines"]) {
        out[n["path"]].push_back(std::to_string(l["line"].get<int>()) + ":" +
                                 l["text"].get<std::string>() + l["ranges"].dump());
      }
    }
  };
  totals = search_text(root, matcher, hooks, limits);
  return out;
}

// Notes are read a piece at a time: a note searched in pieces far smaller than itself finds the
// lines it finds when read in one go, files that are not regular notes or read on without end are
// passed over without waiting on them, and a line over the limit skips its note.
TEST(TextSearch, ReadsNotesInPiecesAndRefusesWhatCannotBeReadWhole) {
  testing::TempDir dir;
  std::string big;
  for (int i = 1; i <= 400; ++i) {
    big += "line " + std::to_string(i) + (i % 37 == 0 ? " the NEEDLE" : " filler") + "\r\n";
  }
  big += std::string(300, 'x') + " needle at the end without a line feed";
  dir.file("big.md", big);
  dir.file("long.md", std::string(5000, 'y') + " needle\n");
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/proc/self/pagemap", (dir / "x.md").c_str()), 0);
  auto matcher = TextMatcher::make("needle", kFolded);
  ASSERT_TRUE(matcher);

  TextSearchTotals whole, pieces;
  const auto in_one_go = found_lines(dir.path(), *matcher, NoteReadLimits{}, whole);
  const auto small = found_lines(dir.path(), *matcher, NoteReadLimits{64, 4096, 1024}, pieces);
  ASSERT_EQ(in_one_go.count(dir / "big.md"), 1U);
  EXPECT_EQ(in_one_go.at(dir / "big.md").size(), 11U);
  EXPECT_EQ(in_one_go.at(dir / "big.md").front(), "37:line 37 the NEEDLE[[12,18]]");
  EXPECT_EQ(small.at(dir / "big.md"), in_one_go.at(dir / "big.md"));
  EXPECT_EQ(in_one_go.count(dir / "long.md"), 1U);
  EXPECT_EQ(small.count(dir / "long.md"), 0U);
  EXPECT_EQ(whole.unreadable, 1U);         // the FIFO
  EXPECT_EQ(whole.skipped_too_large, 1U);  // the endless file behind the link
  EXPECT_EQ(pieces.unreadable, 1U);
  EXPECT_EQ(pieces.skipped_too_large, 2U);  // and the long line
  EXPECT_EQ(to_json(pieces)["skipped_too_large"], 2);
}

// A newer search stops an older one inside a note, between its pieces, and the note it was in is
// not reported half searched.
TEST(TextSearch, StopsInsideANote) {
  testing::TempDir dir;
  std::string note;
  for (int i = 0; i < 2000; ++i) note += "some text of a long note\n";
  dir.file("one.md", note + "needle\n");
  auto matcher = TextMatcher::make("needle", kFolded);
  ASSERT_TRUE(matcher);
  // The folder walk and the worker each ask once before the note is opened; from then on only
  // the reading of the note asks.
  int asked = 0;
  TextSearchHooks hooks;
  std::vector<Json> notes;
  hooks.batch = [&](Json batch) { notes.push_back(std::move(batch)); };
  hooks.stop = [&] { return ++asked > 3; };
  const TextSearchTotals totals = search_text(dir.path(), *matcher, hooks, NoteReadLimits{256});
  EXPECT_TRUE(totals.cancelled);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(totals.notes_matched, 0U);
}

TEST(SearchTextCommand, AnswersBadArgumentsAndPatternsAtOnce) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"query":"x"})",
       "invalid args `root` for command `search_text`: command search_text missing required key "
       "root"},
      {R"({"root":"/","query":"(","options":{"regex":true}})", "正则表达式无效: missing ): ("},
      {R"({"root":"/","query":"x","options":{"regex":"yes"}})",
       "invalid args `options` for command `search_text`: `regex` expected a boolean, found "
       "string \"yes\""},
  };
  for (const auto& c : cases) {
    CommandAnswer got{true, Json(nullptr)};
    start_search_text(Json::parse(c.args), [&](CommandAnswer a) { got = std::move(a); }, {});
    EXPECT_FALSE(got.ok) << c.args;
    EXPECT_EQ(got.value, c.error) << c.args;
  }
}

}  // namespace
}  // namespace scrivlet
