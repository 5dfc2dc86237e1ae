/*
 * Pins what html_to_markdown produces, and that it copes with very large malformed pages. Small
 * inputs with literal expectations, an input holding reserved characters and fixture pairs read
 * from disk all pass through convert(), which unwraps the result so that the outputs can be
 * compared as plain strings. The large generated pages call the converter directly, because there
 * only a successful return is checked. The tests share no state and can run in any order.
 */
#include "core/clip/html_to_markdown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace scrivlet {
namespace {

// A failed conversion is reported here with its input, but EXPECT_TRUE does not end the test, so a
// string still has to be returned. The marker "<failed>" matches no expected text in the tables,
// which makes the caller's comparison fail as well and print the case name.
std::string convert(const std::string& html) {
  auto md = html_to_markdown(html);
  EXPECT_TRUE(md) << html;
  return md ? *md : std::string("<failed>");
}

// Each row gives the whole output for one input, so the line breaks between blocks count as much
// as the marks. Some rows pin output that drops or joins text: a list item holding only a space
// gets no bullet, and numbered lists are written with "- ". In "a<br>b <b>c</b>" the "<br>" is
// taken as a bold opening and pairs with the later "</b>", so the line break is lost and the
// result is "a**b c**". Changing how openings are matched changes such rows too.
TEST(ClipHtmlToMarkdown, ElementRules) {
  struct Case {
    // Printed only when the row fails; it takes no part in the conversion.
    const char* name;
    // A C string ends at its first NUL, so an input containing a NUL byte would need a std::string
    // field instead.
    const char* html;
    const char* markdown;
  } cases[] = {
      {"headings", "<h1>T</h1><h3 class=\"x\">A <em>b</em></h3><h6>six</h6>",
       "# T\n\n### A b\n\n###### six"},
      {"heading holding only an image is dropped", "<h2><img src=\"a.png\"></h2><p>x</p>", "x"},
      {"bold italic strike", "<p><strong>B</strong> <em>I</em> <del>D</del></p>",
       "**B** *I* ~~D~~"},
      {"empty marks vanish", "<p>a<b> </b><i></i>c</p>", "ac"},
      {"upper-case tags", "<P>A</P><STRONG>B</STRONG>", "A\n\n**B**"},
      {"inline code", "<p>use <code>a &lt; b</code> and <code></code></p>", "use `a < b` and ``"},
      {"code block keeps lines, loses indentation",
       "<pre><code>int main() {\n    return 0;\n}</code></pre>",
       "```\nint main() {\nreturn 0;\n}\n```"},
      {"escaped markup in a code block loses its tags", "<pre>&lt;span&gt;x&lt;/span&gt;</pre>",
       "```\nx\n```"},
      {"empty code block is still written", "<p>a</p><pre> </pre>", "a\n\n```\n\n```"},
      {"link", "<p>see <a class=\"l\" href=\"/x?a=1&amp;b=2\">the <b>page</b></a></p>",
       "see [the **page**](/x?a=1&b=2)"},
      {"link text equal to its address is an autolink",
       "<p><a href=\"https://x.example/\">https://x.example/</a></p>", "<https://x.example/>"},
      {"autolink inside a list item",
       "<ul><li><a href=\"http://a.example\">http://a.example</a></li></ul>",
       "- <http://a.example>"},
      {"javascript link disappears with its text",
       "<p>a <a href=\"javascript:void(0)\">click</a> b</p>", "a b"},
      // Script links are recognised as a browser reads the address.
      {"script link in capitals", "a <a href=\"JavaScript:alert(1)\">x</a> b", "a b"},
      {"script link behind a decimal reference", "a<a href=\"&#106;avascript:alert(1)\">x</a>",
       "a"},
      {"script link behind references without semicolons or with long digits",
       "a<a href=\"&#0000106avascript&#x3A;x\">x</a><a href=\"&#X6A;avascript:x\">y</a>", "a"},
      {"script link after leading space and controls", "a<a href=\" \x01\tjavascript:x\">x</a>",
       "a"},
      {"script link split by a tab or a named colon",
       "a<a href=\"java&Tab;script:x\">x</a><a href='java\nscript:x'>y</a>"
       "<a href=\"javascript&colon;x\">z</a>",
       "a"},
      {"script image source", "<p>a</p><img src=\"JAVASCRIPT:alert(1)\"><p>b</p>", "a\n\nb"},
      {"script scheme inside a path stays a link", "<a href=\"/javascript:x\">t</a>",
       "[t](/javascript:x)"},
      {"link without text disappears", "<p>a<a href=\"/x\"><span> </span></a>b</p>", "ab"},
      {"link around an image", "<a href=\"/p\"><img src=\"i.png\"></a>", "[![](i.png)](/p)"},
      {"link around a data image disappears", "<p>a</p><a href=\"/p\"><img src=\"data:x\"></a>",
       "a"},
      {"lazy image takes data-src", "<img data-src=\"real.png\" src=\"data:image/gif;base64,R0\">",
       "![](real.png)"},
      {"image source kept as written", "<img alt=\"x\" src='a&amp;b.png'>", "![](a&b.png)"},
      {"data image dropped", "<p>a</p><img src=\"data:image/png;base64,AAAA\"><p>b</p>", "a\n\nb"},
      {"nested list items flatten", "<ul><li>A<ul><li>B</li></ul>C</li></ul>", "- ABC"},
      {"list items", "<ol><li>one</li><li> </li><li>two</li></ol>", "- one\n- two"},
      {"quotation", "<blockquote><p>q</p></blockquote><p>after</p>", "> q\n\nafter"},
      {"table row", "<table><tr><th>h</th></tr><tr><td>a</td><td>b</td></tr></table>",
       "| h | |\n| a | | b | |"},
      {"rule and breaks", "a<br>b<br/>c<hr class=\"x\">d", "a\nb\nc\n\n---\n\nd"},
      {"sections and divs end lines", "<section><div>a</div><div>b</div></section>c", "a\nb\n\nc"},
      {"removed elements",
       "<p>a</p><script>x()</script><style>p{}</style><noscript>n</noscript>"
       "<iframe src=x></iframe><svg><path/></svg><form><input></form><!-- c --><button>b</button>"
       "<footer>f</footer><p>b</p>",
       "a\n\nb"},
      {"only removed elements", "<script>x</script><style>y</style><nav>z</nav>", ""},
      {"entities", "<p>x &amp; y&nbsp;z &copy; &#x4E2D;&#25991;</p>", "x & y z &copy; 中文"},
      {"blank lines squeezed", "\n\n<p>a</p>\n\n\n\n<p>b</p>\r\n\r\n\r\n<p>c</p>\n\n",
       "a\n\nb\n\nc"},
      {"unicode white space inside lines", "<p>a\u3000\u3000b\u00A0 c</p>", "a b c"},
      // Opening-tag patterns need no word boundary, so false openings pair with later closings.
      {"break then bold: one bold run", "a<br>b <b>c</b>", "a**b c**"},
      {"quotation holding bold comes out bold",
       "<blockquote><p>q <strong>s</strong></p></blockquote>", "**q s**"},
      {"image then italic: the image is lost", "<img src=\"a.png\"> text <em>it</em>", "*text it*"},
      {"span then strike", "<span>a</span> <s>b</s>", "~~a b~~"},
      {"nav prefix removes a navigation element too",
       "<navigation>x</navigation><p>a</p><nav>y</nav><p>b</p>", "b"},
      {"plain text", "just text", "just text"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ rather than ASSERT_EQ, so one wrong row does not hide the rows after it.
    EXPECT_EQ(convert(c.html), c.markdown) << c.name;
  }
}

// Noncharacters hold autolinks while the tags are removed; the same ones in the input must not
// turn into angle brackets.
TEST(ClipHtmlToMarkdown, InputNoncharactersDoNotBecomeBrackets) {
  // Each noncharacter comes back as U+FFFD. If they passed through untouched, the step that
  // restores autolinks would turn this text into "<x>".
  EXPECT_EQ(convert("<p>\uFDD0x\uFDD1</p>"), "\uFFFDx\uFFFD");
}

// name.html converts to exactly name.md.
TEST(ClipHtmlToMarkdown, FixturePairs) {
  // The iterator below is built without an error code, so a missing directory throws and fails the
  // test instead of looking like an empty one.
  std::filesystem::path dir = std::filesystem::path(SCRIVLET_TEST_DATA_DIR) / "clip" / "convert";
  // Counts the pairs compared, so that a directory without any .html file fails at the end rather
  // than passing with nothing checked.
  int pairs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // The comparison is case-sensitive, and an .md file is only reached through its .html partner;
    // one without a partner is ignored.
    if (entry.path().extension() != ".html") continue;
    std::filesystem::path expected = entry.path();
    // Changes the copy in place, page.html becoming page.md; entry keeps the path of the page
    // itself.
    expected.replace_extension(".md");
    // ASSERT_TRUE leaves the test at the first page without an expected file, so the pairs after
    // it are not compared in that run.
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    // All newlines at the end of the .md file are dropped, so it may end the way editors leave it:
    // "a\n" on disk expects "a". The converter's output is not trimmed, so a newline at its end
    // would be a mismatch.
    std::string want = testing::slurp(expected.string());
    while (!want.empty() && want.back() == '\n') want.pop_back();
    EXPECT_EQ(convert(testing::slurp(entry.path().string())), want) << entry.path().filename();
    ++pairs;
  }
  EXPECT_GT(pairs, 0);
}

// Pages built to make a backtracking engine go quadratic or worse: they must finish at once.
TEST(ClipHtmlToMarkdown, HostileInputsFinish) {
  // Joins copies of one piece into a page. The reserve covers the final size, so building
  // megabytes needs no regrowth; zero times gives an empty string.
  auto repeat = [](const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* name;
    // Owns its text, unlike the html field in the first table, because these pages are built at
    // run time.
    std::string html;
  } cases[] = {
      {"unclosed scripts", repeat("<script>x", 50000)},
      {"unclosed comments", repeat("<!-- x", 50000)},
      {"unclosed links", repeat("<a href='x'>y", 50000)},
      {"unclosed images", repeat("<img src='", 50000)},
      {"unclosed bold with one closing", repeat("<b>x", 50000) + "</b>"},
      {"deep nesting", repeat("<div><blockquote><ul><li><b><i>", 20000) + "x" +
                           repeat("</i></b></li></ul></blockquote></div>", 20000)},
      {"open angles", repeat("<", 200000)},
      {"unclosed pre and code", repeat("<pre><code>", 40000)},
      {"numeric references", repeat("&#x1&#", 100000)},
      {"table soup", repeat("<tr><td>", 50000)},
      {"many autolinks", repeat("<a href='http://a.example/'>http://a.example/</a>", 160000)},
  };
  // The rows are large enough for rescanning to show. With 50000 unclosed "<script>x" pieces of 9
  // bytes, the page has 450000 bytes; searching from every opening to the end of the page would
  // take about 11 billion steps.
  for (const auto& c : cases) {
    auto md = html_to_markdown(c.html);
    // The output is not compared; what counts for these pages is that the call comes back with a
    // value.
    EXPECT_TRUE(md) << c.name;
  }
}

}  // namespace
}  // namespace scrivlet
