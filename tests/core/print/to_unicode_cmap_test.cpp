/*
 * Checks the mending of a PDF's ToUnicode maps, where a glyph shared by a radical and an ideograph
 * is named as the radical, so that copied or searched text would hold the wrong character.
 * `equivalent_ideograph` supplies the pairs, `mend_radicals` rewrites a map or returns nothing
 * when it is to be left alone, and `mend_pdf_text_layer` works on a file. The map tests wrap a few
 * entries with `cmap` and compare the whole result, so text outside the entries must come through
 * unchanged.
 */
#include "core/print/to_unicode_cmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/print/pdf_text_layer.h"
#include "core/print/radical_equivalents.h"
#include "temp_dir.h"

namespace scrivlet::print {
namespace {

// A ToUnicode CMap as the web view's PDF writer makes it, around `body`.
std::string cmap(const std::string& body) {
  // `body` has to end with a newline, as `endcmap` follows it directly.
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
         body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

TEST(RadicalEquivalents, NamesTheIdeographOfEachRadical) {
  EXPECT_EQ(equivalent_ideograph(0x2F00), U'一');
  EXPECT_EQ(equivalent_ideograph(0x2EE9), U'黄');
  EXPECT_EQ(equivalent_ideograph(0x2E8D), U'小');  // the second of a range of radicals
  EXPECT_EQ(equivalent_ideograph(0x2FD5), U'龠');  // the last Kangxi radical
  EXPECT_EQ(equivalent_ideograph(0x2E87), U'\U00020628');
  EXPECT_EQ(equivalent_ideograph(0x2E80), std::nullopt);  // a radical with no equivalent
  EXPECT_EQ(equivalent_ideograph(U'一'), std::nullopt);
  EXPECT_EQ(equivalent_ideograph(U'a'), std::nullopt);
}

TEST(ToUnicodeCmap, NamesIdeographsThatShareARadicalsGlyph) {
  struct Case {
    const char* name;
    std::string body;
    // Nothing is expected both when there is no radical to mend and when the map cannot be read in
    // full: a half-understood map is not rewritten.
    std::optional<std::string> mended;  // the entries after mending; nothing: left alone
  } cases[] = {
      {"one code", "1 beginbfchar\n<2E> <2F00>\nendbfchar\n",
       "1 beginbfchar\n<2E> <4E00>\nendbfchar\n"},
      {"a supplement radical NFKC leaves alone",
       "2 beginbfchar\n<4B> <2EE9>\n<4C> <6CE8>\nendbfchar\n",
       "2 beginbfchar\n<4B> <9EC4>\n<4C> <6CE8>\nendbfchar\n"},
      {"a range counting up", "1 beginbfrange\n<10> <11> <2F00>\nendbfrange\n",
       "2 beginbfchar\n<10> <4E00>\n<11> <4E28>\nendbfchar\n"},
      {"a range of listed texts", "1 beginbfrange\n<05> <06> [<0041> <2FBC>]\nendbfrange\n",
       "2 beginbfchar\n<05> <0041>\n<06> <9AD8>\nendbfchar\n"},
      {"an ideograph beyond the first plane", "1 beginbfchar\n<01> <2E87>\nendbfchar\n",
       "1 beginbfchar\n<01> <D841DE28>\nendbfchar\n"},
      // The font names another glyph as 一: this glyph is a radical of its own.
      {"the ideograph has its own glyph", "2 beginbfchar\n<01> <2F00>\n<02> <4E00>\nendbfchar\n",
       std::nullopt},
      {"a radical without an equivalent", "1 beginbfchar\n<01> <2E80>\nendbfchar\n", std::nullopt},
      {"a radical within a longer text", "1 beginbfchar\n<01> <2F000041>\nendbfchar\n",
       std::nullopt},
      {"nothing to mend", "1 beginbfchar\n<01> <0041>\nendbfchar\n", std::nullopt},
      {"entries it cannot read", "1 begincidrange\n<01> <02> 5\nendcidrange\n", std::nullopt},
      {"an unfinished block", "1 beginbfchar\n<01> <2F00>\n", std::nullopt},
      {"a broken code", "1 beginbfchar\n<0Z> <2F00>\nendbfchar\n", std::nullopt},
      {"a range running backwards", "1 beginbfrange\n<11> <10> <2F00>\nendbfrange\n", std::nullopt},
      {"a short list", "1 beginbfrange\n<05> <06> [<2F00>]\nendbfrange\n", std::nullopt},
  };
  // Ranges come back as single entries, since the ideographs need not be consecutive: 2F00 and
  // 2F01 become 4E00 and 4E28. An ideograph beyond the first plane is written as a UTF-16 pair:
  // 20628 less 10000 is 10628, whose upper bits 41 give D841 and lower ten bits 228 give DE28.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = mend_radicals(cmap(c.body));
    if (!c.mended) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      EXPECT_EQ(got, cmap(*c.mended));
    }
  }
}

// A CMap block holds at most 100 entries.
TEST(ToUnicodeCmap, KeepsBlocksWithinTheirLimit) {
  std::string body = "150 beginbfchar\n";
  for (int code = 0; code < 150; ++code) {
    char entry[32];
    // One radical is enough to have the map rewritten; the other codes map to ideographs from 3401
    // on, which stay as they are.
    std::snprintf(entry, sizeof entry, "<%02X> <%04X>\n", code, code == 0 ? 0x2F00 : 0x3400 + code);
    body += entry;
  }
  body += "endbfchar\n";
  const auto got = mend_radicals(cmap(body));
  ASSERT_TRUE(got.has_value());
  EXPECT_NE(got->find("100 beginbfchar\n<00> <4E00>\n"), std::string::npos);
  // The first block ends with code 63 (99), so the second starts at 64 (100), which maps to 3400 +
  // 64 = 3464.
  EXPECT_NE(got->find("endbfchar\n50 beginbfchar\n<64> <3464>\n"), std::string::npos);
}

// A refused file keeps its bytes, the error names its path, and no `.mending` file stays next to
// it.
TEST(PdfTextLayer, LeavesAFileThatIsNoPdfAsItWas) {
  testing::TempDir dir;
  const std::string path = dir.file("out.pdf", "not a PDF");
  const Status mended = mend_pdf_text_layer(path);
  ASSERT_FALSE(mended.ok());
  EXPECT_NE(mended.error().find(path), std::string::npos);
  EXPECT_EQ(testing::slurp(path), "not a PDF");
  EXPECT_FALSE(std::filesystem::exists(path + ".mending"));
}

}  // namespace
}  // namespace scrivlet::print
