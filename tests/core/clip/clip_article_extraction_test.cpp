/*
 * Checks the steps from a page's HTML to an article record: choosing a title, deriving a platform
 * key from the address, choosing the body markup for that key, and extract_article, which returns
 * title, markdown and source or an error. The tables pin down which pattern wins, the length
 * thresholds and the fallbacks.
 */
#include "core/clip/article_extraction.h"

#include <gtest/gtest.h>

#include <string>

namespace scrivlet {
namespace {

// The sources are tried in order: og:title, the title element, h1, then the fixed 未命名; one that
// comes out empty passes on to the next. A platform suffix is cut from its hyphen on, after
// whitespace was collapsed, so "A - 微信公众平台 B" keeps the spaces from both sides and becomes "A  B".
// The og:title capture ends at either kind of quote, which is why "It's new" gives "It".
TEST(ClipArticleExtraction, TitleChoice) {
  struct Case {
    const char* name;
    std::string html;
    std::string title;
  } cases[] = {
      {"og:title first",
       R"(<meta property="og:title" content="  Og  &amp; Title "><title>T</title>)", "Og & Title"},
      {"og:title with content first", R"(<META content='Rev' name=x PROPERTY='og:title'>)", "Rev"},
      {"og:title stops at either quote", R"(<meta property="og:title" content="It's new">)", "It"},
      {"empty og:title content falls through",
       R"(<meta property="og:title" content=""><title>T</title>)", "T"},
      {"title element", "<title>\n  A\n  title </title><h1>H</h1>", "A title"},
      {"cloud-document suffix", "<title>周报 - 飞书云文档</title>", "周报"},
      {"suffix removed anywhere, after collapsing", "<title>A - 微信公众平台 B</title>", "A  B"},
      {"title that is only a suffix falls through", "<title>- 微信公众平台</title><h1>H1</h1>",
       "H1"},
      {"h1 with tags and entities", "<title></title><h1 class=x><span>Intro</span> &amp; more</h1>",
       "Intro & more"},
      {"nothing usable", "<p>text</p><h2>not h1</h2>", "未命名"},
      {"whitespace-only h1", "<h1> &nbsp; </h1>", "未命名"},
  };
  for (const auto& c : cases) {
    auto title = choose_title(c.html);
    ASSERT_TRUE(title) << c.name;
    EXPECT_EQ(*title, c.title) << c.name;
  }
}

TEST(ClipArticleExtraction, PlatformKeyBySubstring) {
  struct Case {
    const char* url;
    const char* key;
  } cases[] = {
      {"https://mp.weixin.qq.com/s/abc", "wechat"},
      {"https://MP.WEIXIN.QQ.COM/s/abc", "web"},  // the test is case-sensitive
      {"https://x.feishu.cn/docx/1", "feishu"},
      {"https://x.larksuite.com/docx/1", "feishu"},
      {"https://docs.qq.com/doc/1", "feishu"},
      {"https://go.example/?to=https://a.feishu.cn/x", "feishu"},
      {"https://www.xiaohongshu.com/explore/1", "xhs"},
      {"http://xhslink.com/a", "xhs"},
      {"https://mp.weixin.qq.com/?feishu.cn", "wechat"},  // first match wins
      {"https://example.com/", "web"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform_key(c.url), c.key) << c.url;
}

// Plain ASCII, so the byte count equals the length, and free of markup that a body pattern could
// take for a closing tag.
std::string filler(std::size_t bytes) { return std::string(bytes, 'x'); }

TEST(ClipArticleExtraction, BodyChoice) {
  // Lengths count the raw capture: the platform capture must exceed 100 bytes, a generic one 80.
  std::string wechat_long = "<div id=\"js_content\">" + filler(101) + "</div>";
  // The short variants sit exactly on the thresholds, 100 and 80 bytes, and must be refused; the
  // long ones are a single byte over.
  std::string wechat_short = "<div id=\"js_content\">" + filler(100) + "</div>";
  std::string article_long = "<article>" + filler(81) + "</article>";
  std::string article_short = "<article>" + filler(80) + "</article>";
  // Patterns for the platform come first, then the generic ones, then the whole page with its
  // tags. In the greedy case the capture runs on to the last closing div, so the inner
  // "</div><div>tail" stays in and only the paragraph after it is dropped.
  struct Case {
    const char* name;
    std::string html;
    const char* platform;
    std::string body;
  } cases[] = {
      {"wechat container", wechat_long + article_long, "wechat", filler(101)},
      {"short wechat container falls to generic", wechat_short + article_long, "wechat",
       filler(81)},
      {"wechat container ignored for the web key", wechat_long + article_long, "web", filler(81)},
      {"short generic capture skipped", article_short + "<main>" + filler(81) + "</main>", "web",
       filler(81)},
      {"nothing qualifies: whole page", article_short, "web", article_short},
      {"feishu second pattern", "<div class=\"a render-unit-wrapper b\">" + filler(120) + "</div>",
       "feishu", filler(120)},
      {"xhs note text", "<div class='note-text'>" + filler(120) + "</div>", "xhs", filler(120)},
      {"greedy: runs to the last closing tag",
       "<div class=\"post-body\">" + filler(90) + "</div><div>tail</div><p>x</p>", "web",
       filler(90) + "</div><div>tail"},
      {"body element", "<body class=x>" + filler(85) + "</body>", "web", filler(85)},
  };
  for (const auto& c : cases) {
    auto body = choose_body(c.html, c.platform);
    ASSERT_TRUE(body) << c.name;
    EXPECT_EQ(*body, c.body) << c.name;
  }
}

TEST(ClipArticleExtraction, RecordAndEmptyBodyFailure) {
  std::string page = "<title>标题</title><article><p>" + filler(90) + "</p></article>";
  auto record = extract_article(page, " https://Example.com/a ");
  ASSERT_TRUE(record);
  // The dump fixes the member order as well. The source is the address exactly as passed, with its
  // leading space and capital letter.
  EXPECT_EQ(to_json(*record).dump(), R"({"title":"标题","markdown":")" + filler(90) +
                                         R"(","source":" https://Example.com/a "})");

  // A login wall: the body holds only a mount point and scripts, so it converts to nothing.
  auto login_shell = extract_article(
      "<html><head><title>登录</title></head><body><div id=\"app\"></div>"
      "<script src=\"/static/js/chunk-vendors.5f1c2d.js\"></script>"
      "<script>window.__INITIAL_STATE__={\"user\":null,\"redirect\":\"/login\"}</script>"
      "<noscript>请开启 JavaScript</noscript></body></html>",
      "https://example.com/");
  // The title 登录 is found, yet a title alone makes no record: an empty markdown body is a failure.
  ASSERT_FALSE(login_shell);
  EXPECT_EQ(login_shell.error(), "未提取到正文（页面可能需要登录或被反爬限制）");
}

}  // namespace
}  // namespace scrivlet
