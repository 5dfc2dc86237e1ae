/*
 * Runs the article fetcher end to end, mostly against a local HTTP server whose route function
 * picks a response by the request's target: redirects, compressed or differently encoded bodies,
 * delays and error statuses. Tests call fetch_article through a fixture helper, or send the
 * command of that name, and then check the record, the error text or the requests the server has
 * recorded. Proxy variables are process-wide and affect the fetcher, so the fixture clears them
 * before a test and restores them afterwards.
 */
#include <brotli/encode.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "clip_test_server.h"
#include "core/channel/command_handler.h"
#include "core/clip/article_fetcher.h"
#include "core/clip/pattern_cache.h"

namespace scrivlet {
namespace {

using testing::ClipTestServer;
using testing::ServerRequest;
using testing::ServerResponse;
using namespace std::chrono_literals;

// Both spellings of each name. SetUp, TearDown and the proxy table clear exactly this list, so a
// name left out here would leak from one case into the next.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Converts in a single call, so the output buffer must hold the whole result: the 1024 spare bytes
// cover the gzip header and trailer and the slight growth of input that does not compress.
// G_CONVERTER_INPUT_AT_END makes the compressor finish the stream.
std::string gzip(const std::string& data) {
  std::unique_ptr<GZlibCompressor, decltype(&g_object_unref)> compressor(
      g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1), &g_object_unref);
  std::string out(data.size() + 1024, '\0');
  gsize read = 0, written = 0;
  g_converter_convert(G_CONVERTER(compressor.get()), data.data(), data.size(), out.data(),
                      out.size(), G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  out.resize(written);
  return out;
}

// The size is passed both ways: the buffer's capacity goes in and the compressed length comes out,
// to which the string is then cut.
std::string brotli(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// Long enough for the generic body patterns, which need a capture of more than 80 bytes. It holds
// no markup or entities, so the expected markdown is this same string.
const std::string kBodyText =
    "这是一篇用来测试剪藏的文章。 It has enough text to pass the length checks of the body "
    "patterns, in both scripts.";

// The extra meta markup goes into the head before the title element, which lets a test supply an
// og:title that competes with it.
std::string article_page(const std::string& title, const std::string& meta = "") {
  return "<html><head>" + meta + "<title>" + title + "</title></head><body><article><p>" +
         kBodyText + "</p></article></body></html>";
}

ServerResponse html(std::string body, std::string content_type = "text/html; charset=utf-8") {
  ServerResponse r;
  r.headers = {{"Content-Type", std::move(content_type)}};
  r.body = std::move(body);
  return r;
}

// The reason phrase stays the same for the other redirect codes, since a client goes by the
// number.
ServerResponse redirect(std::string location, int status = 302) {
  ServerResponse r;
  r.status = status;
  r.reason = "Found";
  r.headers = {{"Location", std::move(location)}};
  return r;
}

class ClipFetcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests decide about proxies themselves; the machine's settings must not leak in.
    for (const char* name : kProxyVariables) {
      // The value is copied into saved_ before unsetenv, which may invalidate the pointer that
      // getenv returned. Variables that were not set are not saved, so TearDown leaves them unset.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
  }
  void TearDown() override {
    // Clearing comes first, so that a variable set by a test but absent on the machine does not
    // outlive the test.
    for (const char* name : kProxyVariables) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Routes every path the tests use; "/redirect/N" answers N redirects before the article.
  static ServerResponse route(const ServerRequest& request) {
    // A client sends the absolute URL as the target only when it talks to a proxy, so this match
    // proves that the request came through one. Names under .invalid do not resolve, so a direct
    // request could not succeed.
    const std::string& path = request.target;
    if (path.starts_with("http://clip-proxy.invalid/")) return html(article_page("Proxied"));
    if (path == "/article") {
      return html(article_page("Plain", R"(<meta property="og:title" content="Og &amp; Title">)"));
    }
    if (path.starts_with("/redirect/")) {
      // 10 is the length of "/redirect/"; the rest must be a number, or stoi throws.
      int left = std::stoi(path.substr(10));
      if (left == 0) return html(article_page("After redirects"));
      // Alternate absolute and relative Location values, and the redirect codes.
      static const int kCodes[] = {301, 302, 303, 307, 308};
      // Traced from 3: /redirect/3 answers 307 with /redirect/2, which answers 303 with
      // ../redirect/1. Resolved against /redirect/2, that is /redirect/1.
      std::string next = "/redirect/" + std::to_string(left - 1);
      return redirect(left % 2 ? next : "../redirect/" + std::to_string(left - 1),
                      kCodes[left % 5]);
    }
    if (path == "/gzip") {
      ServerResponse r = html(gzip(article_page("Gzipped")));
      r.headers.emplace_back("Content-Encoding", "gzip");
      return r;
    }
    if (path == "/brotli") {
      ServerResponse r = html(brotli(article_page("Brotli")));
      r.headers.emplace_back("Content-Encoding", "br");
      return r;
    }
    // The compressed page is static, so 65 MB are compressed on the first request only and not
    // again for later ones.
    if (path == "/gzip-bomb") {
      // About 70 KB on the wire, 65 MB once inflated: past the body cap.
      static const std::string bomb = gzip(std::string(std::size_t{65} * 1024 * 1024, 'a'));
      ServerResponse r = html(bomb);
      r.headers.emplace_back("Content-Encoding", "gzip");
      return r;
    }
    // The header promises gzip but the body is plain text, so the transfer starts well and fails
    // while the body is being decoded.
    if (path == "/broken-gzip") {
      ServerResponse r = html("this is not gzip at all");
      r.headers.emplace_back("Content-Encoding", "gzip");
      return r;
    }
    // 中文标题 and 正文 in GBK; the meta declaration is never consulted.
    const std::string gbk_page =
        "<html><head><meta charset=\"gbk\"><title>\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2</title></head>"
        "<body><article><p>\xD5\xFD\xCE\xC4 " +
        std::string(90, 'x') + "</p></article></body></html>";
    // The same bytes are served twice and only the header's charset differs, so any difference in
    // the decoded text comes from the header.
    if (path == "/gbk") return html(gbk_page, "text/html; charset=GBK");
    if (path == "/gbk-meta-only") return html(gbk_page, "text/html");
    if (path == "/utf16") {
      std::string page = article_page("UTF-16 页面");
      // The page as UTF-16LE with its byte-order mark, converted by GLib.
      gsize written = 0;
      // g_convert returns memory that g_free must release. The length comes from written, because
      // UTF-16 text is full of NUL bytes and strlen would stop early.
      std::unique_ptr<gchar, decltype(&g_free)> utf16(
          g_convert(page.data(), static_cast<gssize>(page.size()), "UTF-16LE", "UTF-8", nullptr,
                    &written, nullptr),
          &g_free);
      // The header names gbk on purpose: the page is readable only if the byte-order mark wins
      // over it.
      return html("\xFF\xFE" + std::string(utf16.get(), written), "text/html; charset=gbk");
    }
    // The body is a complete article and the reason phrase is unusual, so a test can tell that
    // neither of them ends up in the failure text.
    if (path.starts_with("/status/")) {
      ServerResponse r = html(article_page("Error page"));
      r.status = std::stoi(path.substr(8));
      r.reason = "Whatever The Server Says";
      return r;
    }
    // Nothing is sent for five seconds, not even the head, whereas /stalled-body below holds back
    // the body. The two make the time limit strike in different phases.
    if (path == "/slow-head") {
      ServerResponse r = html(article_page("Slow"));
      r.head_delay = 5000ms;
      return r;
    }
    if (path == "/stalled-body") {
      ServerResponse r = html(article_page("Stalled"));
      r.body_stall = 5000ms;
      return r;
    }
    // Slow enough that commands sent together overlap, yet far below the default limit of the
    // fetch helper.
    if (path == "/slow") {
      ServerResponse r = html(article_page("Slow but fine"));
      r.head_delay = 400ms;
      return r;
    }
    // The padding takes the body capture over the 80-byte minimum. The page therefore has a title
    // and a body, and fails only because a mount point and a script convert to no text.
    if (path == "/login") {
      return html(
          "<html><head><title>登录</title></head><body><div id=\"app\"></div><script>"
          "window.__STATE__={\"user\":null,\"next\":\"/login?from=article\",\"pad\":\"" +
          std::string(100, '-') + "\"}</script></body></html>");
    }
    if (path.starts_with("/slow-redirect/")) {
      // Each hop takes a while; together they take longer than one hop's share of a limit.
      int left = std::stoi(path.substr(15));
      ServerResponse r = left == 0 ? html(article_page("After slow redirects"))
                                   : redirect("/slow-redirect/" + std::to_string(left - 1));
      r.head_delay = 250ms;
      return r;
    }
    // The interim heads go out as raw text ahead of the real response.
    if (path == "/interim") {
      ServerResponse r = html(article_page("After interim heads"));
      r.interim =
          "HTTP/1.1 100 Continue\r\n\r\n"
          "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
      return r;
    }
    if (path == "/json") return html("{\"title\": \"x\"}", "application/json");
    if (path == "/png") return html("\x89PNG\r\n\x1a\n", "image/png");
    if (path == "/empty") return html("");
    if (path == "/untyped-text") return html("just words", "");
    if (path == "/to-ftp") return redirect("ftp://127.0.0.1/pub/file.html");
    if (path == "/to-file") return redirect("file:///etc/hostname");
    // Other targets, such as /nowhere and a CONNECT target, end here as 404.
    ServerResponse missing;
    missing.status = 404;
    missing.reason = "Not Found";
    return missing;
  }

  // Only the time limit is set; the other fields of PageRequestLimits keep their defaults. 20
  // seconds leaves room for a slow machine, and the timeout tests pass a short limit instead.
  Result<ArticleRecord> fetch(const std::string& url, std::chrono::milliseconds limit = 20000ms) {
    PageRequestLimits limits;
    limits.time_limit = limit;
    return fetch_article(url, limits);
  }

  // gtest builds a new fixture for each test, so each one starts with its own server and an empty
  // list of requests.
  ClipTestServer server_{&ClipFetcher::route};
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ClipFetcher, FetchesArticleWithBrowserHeaders) {
  auto record = fetch(server_.url("/article"));
  ASSERT_TRUE(record) << record.error();
  // The page's title element says "Plain", so this also shows that og:title wins and that its
  // entity is decoded.
  EXPECT_EQ(record->title, "Og & Title");
  EXPECT_EQ(record->markdown, kBodyText);
  EXPECT_EQ(record->source, server_.url("/article"));

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& h = requests[0].headers;
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(h.at("user-agent"), std::string(kUserAgent));
  EXPECT_EQ(h.at("accept"), "text/html,application/xhtml+xml");
  EXPECT_EQ(h.at("accept-language"), "zh-CN,zh;q=0.9,en;q=0.8");
  // Searched for rather than compared whole, since the list may name further codings.
  EXPECT_NE(h.at("accept-encoding").find("gzip"), std::string::npos);
  EXPECT_NE(h.at("accept-encoding").find("br"), std::string::npos);
  EXPECT_EQ(h.count("cookie"), 0u);
}

// /redirect/10 needs exactly ten redirects to reach /redirect/0, the last number allowed;
// /redirect/11 needs one more.
TEST_F(ClipFetcher, RedirectLimitIsTen) {
  auto ten = fetch(server_.url("/redirect/10"));
  ASSERT_TRUE(ten) << ten.error();
  EXPECT_EQ(ten->title, "After redirects");
  EXPECT_EQ(ten->source, server_.url("/redirect/10"));  // the address as sent, not as reached

  auto eleven = fetch(server_.url("/redirect/11"));
  ASSERT_FALSE(eleven);
  EXPECT_TRUE(eleven.error().starts_with("请求失败: ")) << eleven.error();
}

// The first address is plain http and allowed, so the scheme has to be checked again for the
// Location. The text names the target, unlike the one for an ftp address given directly.
TEST_F(ClipFetcher, RefusesRedirectsToOtherSchemes) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"/to-ftp", "请求失败: redirect to ftp://127.0.0.1/pub/file.html: URL scheme is not allowed"},
      {"/to-file", "请求失败: redirect to file:///etc/hostname: URL scheme is not allowed"},
  };
  for (const auto& c : cases) {
    auto record = fetch(server_.url(c.path));
    ASSERT_FALSE(record) << c.path;
    EXPECT_EQ(record.error(), c.text);
  }
}

TEST_F(ClipFetcher, InterimResponsesAreNotFinal) {
  auto record = fetch(server_.url("/interim"));
  ASSERT_TRUE(record) << record.error();
  // This title exists only in the response after the 100 and 103 heads; taking either of them as
  // final would lose it.
  EXPECT_EQ(record->title, "After interim heads");
}

TEST_F(ClipFetcher, DecodesContentCodingsAndCharsets) {
  // substr counts bytes: 12 bytes are the first four Chinese characters at three bytes each, so no
  // character is cut in half.
  struct Case {
    const char* path;
    std::string title;
    std::string markdown_start;
  } cases[] = {
      {"/gzip", "Gzipped", kBodyText.substr(0, 12)},
      {"/brotli", "Brotli", kBodyText.substr(0, 12)},
      {"/gbk", "中文标题", "正文 xxx"},
      // Read as UTF-8: each byte that starts no valid sequence is one U+FFFD; "C4 B1" happens to
      // be valid UTF-8 (U+0131).
      {"/gbk-meta-only", "\uFFFD\uFFFD\uFFFD\u0131\uFFFD\uFFFD\uFFFD",
       "\uFFFD\uFFFD\uFFFD\uFFFD xxx"},
      {"/utf16", "UTF-16 页面", kBodyText.substr(0, 12)},
  };
  for (const auto& c : cases) {
    auto record = fetch(server_.url(c.path));
    ASSERT_TRUE(record) << c.path << ": " << record.error();
    EXPECT_EQ(record->title, c.title) << c.path;
    EXPECT_TRUE(record->markdown.starts_with(c.markdown_start))
        << c.path << ": " << record->markdown;
  }
}

TEST_F(ClipFetcher, FailureTexts) {
  // Whole texts, so that one failure cannot pass for another (a refused scheme for a refused
  // connection, say). Only the connection time varies.
  struct Case {
    std::string url;
    std::string text;  // a regular expression for the whole text
  } cases[] = {
      {server_.url("/status/403"), "HTTP 403 Forbidden"},
      {server_.url("/status/599"), "HTTP 599 <unknown status code>"},
      {server_.url("/status/304"), "HTTP 304 Not Modified"},  // no Location: final
      {server_.url("/nowhere"), "HTTP 404 Not Found"},
      {server_.url("/login"), "未提取到正文（页面可能需要登录或被反爬限制）"},
      {server_.url("/json"), "不是网页：application/json"},
      {server_.url("/png"), "不是网页：image/png"},
      {server_.url("/empty"), "不是网页：内容为空"},
      {server_.url("/untyped-text"), "不是网页：未标明类型"},
      {server_.url("/broken-gzip"), "读取响应失败: Error while processing content unencoding: .+"},
      {server_.url("/gzip-bomb"), "读取响应失败: the page is larger than 64 MB once decompressed"},
      {"127.0.0.1:" + std::to_string(server_.port()) + "/article",
       "请求失败: relative URL without a base"},
      {"localhost:" + std::to_string(server_.port()) + "/article",
       "请求失败: URL scheme is not allowed"},
      {"ftp://127.0.0.1/article", "请求失败: URL scheme is not allowed"},
      {"http:///article", "请求失败: Could not resolve host: article"},
      {"", "请求失败: relative URL without a base"},
      {"http://127.0.0.1:1/article",
       "请求失败: Failed to connect to 127\\.0\\.0\\.1 port 1 after [0-9]+ ms: "
       "(Couldn't connect to server|Connection refused)"},
  };
  for (const auto& c : cases) {
    auto record = fetch(c.url);
    ASSERT_FALSE(record) << c.url;
    // regex_match has to cover the entire text, where regex_search would also accept extra words
    // around it.
    EXPECT_TRUE(std::regex_match(record.error(), std::regex(c.text)))
        << c.url << ": " << record.error();
  }
}

TEST_F(ClipFetcher, AddressWithSurroundingSpaceIsFetchedAndKeptAsSent) {
  // The spaces, tab and newline must go before the request is made, but the record keeps them:
  // source is the string as passed in.
  std::string sent = "  " + server_.url("/article") + " \t\n";
  auto record = fetch(sent);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->source, sent);
}

TEST_F(ClipFetcher, TimeLimitCoversAllRedirectHopsTogether) {
  // Four hops of 250 ms: each fits in the limit, all of them together do not.
  auto cut = fetch(server_.url("/slow-redirect/3"), 700ms);
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("请求失败: ")) << cut.error();
  EXPECT_NE(cut.error().find("timed out"), std::string::npos) << cut.error();
  // The redirects are due at about 250, 500 and 750 ms, so a limit of 700 ms runs out during the
  // third request and the fourth is not sent.
  EXPECT_LT(server_.requests().size(), 4u) << "the last hop is never asked for";

  // The same chain passes with a generous limit, so the failure above came from the time limit and
  // not from the redirects.
  auto whole = fetch(server_.url("/slow-redirect/3"), 20000ms);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->title, "After slow redirects");
}

// The prefix tells the phase: 请求失败 while the head is still awaited, 读取响应失败 once it has arrived and
// the body is being read.
TEST_F(ClipFetcher, TimeLimitCoversHeadAndBody) {
  auto head = fetch(server_.url("/slow-head"), 300ms);
  ASSERT_FALSE(head);
  EXPECT_TRUE(head.error().starts_with("请求失败: ")) << head.error();

  auto body = fetch(server_.url("/stalled-body"), 300ms);
  ASSERT_FALSE(body);
  EXPECT_TRUE(body.error().starts_with("读取响应失败: ")) << body.error();
}

TEST_F(ClipFetcher, UsesProxyFromEnvironment) {
  // Upper-case HTTP_PROXY counts too, although libcurl on its own reads only the lower-case one.
  setenv("HTTP_PROXY", ("http://127.0.0.1:" + std::to_string(server_.port())).c_str(), 1);
  auto record = fetch("http://clip-proxy.invalid/page");
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->title, "Proxied");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, "http://clip-proxy.invalid/page");

  // A host named in NO_PROXY bypasses it (and this one cannot resolve).
  setenv("NO_PROXY", "clip-proxy.invalid", 1);
  auto bypassed = fetch("http://clip-proxy.invalid/page");
  ASSERT_FALSE(bypassed);
  EXPECT_TRUE(bypassed.error().starts_with("请求失败: ")) << bypassed.error();
}

TEST_F(ClipFetcher, ChoosesTheProxyVariableForTheScheme) {
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server_.port());
  // all_proxy serves both schemes, while the http and https variables serve only their own. For
  // https the client asks the proxy for a tunnel, so the target is just host and port, with no
  // scheme or path.
  struct Case {
    const char* variable;
    const char* url;
    const char* proxied_as;  // the request line's target at the proxy; "" for none
  } cases[] = {
      {"all_proxy", "http://clip-proxy.invalid/page", "http://clip-proxy.invalid/page"},
      {"ALL_PROXY", "http://clip-proxy.invalid/page", "http://clip-proxy.invalid/page"},
      {"https_proxy", "https://clip-proxy.invalid/page", "clip-proxy.invalid:443"},
      {"HTTPS_PROXY", "https://clip-proxy.invalid/page", "clip-proxy.invalid:443"},
      {"all_proxy", "https://clip-proxy.invalid/page", "clip-proxy.invalid:443"},
      {"https_proxy", "http://clip-proxy.invalid/page", ""},  // not for plain http
      {"http_proxy", "https://clip-proxy.invalid/page", ""},  // not for https
  };
  for (const auto& c : cases) {
    // Removes the variable of the previous case, which could otherwise supply a proxy for this
    // one.
    for (const char* name : kProxyVariables) unsetenv(name);
    setenv(c.variable, proxy.c_str(), 1);
    // The server's list grows over the whole test, so each case compares with the count from
    // before its own fetch.
    const size_t before = server_.requests().size();
    auto record = fetch(c.url);
    const auto requests = server_.requests();
    const std::string what = std::string(c.variable) + " " + c.url;
    // With no proxy chosen, the fetch goes to the unresolvable name directly: it must fail and
    // leave no trace at the server.
    if (std::string_view(c.proxied_as).empty()) {
      EXPECT_EQ(requests.size(), before) << what << ": no proxy asked";
      ASSERT_FALSE(record) << what;
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1) << what;
    EXPECT_EQ(requests.back().target, c.proxied_as) << what;
    if (std::string_view(c.url).starts_with("https:")) {
      // The test server is no tunnel: the CONNECT is refused, which is enough to see the choice.
      EXPECT_EQ(requests.back().method, "CONNECT") << what;
      ASSERT_FALSE(record) << what;
      EXPECT_TRUE(record.error().starts_with("请求失败: ")) << record.error();
    } else {
      ASSERT_TRUE(record) << what << ": " << record.error();
      EXPECT_EQ(record->title, "Proxied");
    }
  }
}

// Several fetch_article commands in flight at once each answer exactly once, and the patterns
// they share are not compiled again.
TEST_F(ClipFetcher, OverlappingCommandsEachAnswerOnce) {
  // Without this first fetch, the commands below would compile the patterns themselves and the
  // count could not stay the same.
  ASSERT_TRUE(fetch(server_.url("/slow")));  // the same page once, so its patterns are cached
  std::size_t compiled = pattern_compile_count();

  constexpr int kRequests = 6;
  std::mutex lock;
  std::condition_variable done;
  std::vector<int> answers(kRequests, 0);
  std::vector<std::optional<CommandAnswer>> got(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    // The fragment makes each source distinct without changing what is served, because a client
    // does not send it: the server sees /slow each time.
    Json args{{"url", server_.url("/slow") + "#" + std::to_string(i)}};
    // The index is captured by value, as the loop moves on before an answer arrives. The shared
    // vectors are captured by reference and guarded by the lock, since answers may come from
    // several threads.
    bool known = handle_host_command("fetch_article", args, [&, i](CommandAnswer answer) {
      std::lock_guard<std::mutex> guard(lock);
      ++answers[static_cast<std::size_t>(i)];
      got[static_cast<std::size_t>(i)] = std::move(answer);
      done.notify_all();
    });
    ASSERT_TRUE(known);
  }
  // Locked only after all commands are sent, so that the responders are free to store their
  // answers while the loop runs.
  std::unique_lock<std::mutex> guard(lock);
  bool all = done.wait_for(guard, 60s, [&] {
    for (const auto& g : got) {
      if (!g) return false;
    }
    return true;
  });
  ASSERT_TRUE(all);
  for (int i = 0; i < kRequests; ++i) {
    const auto& answer = got[static_cast<std::size_t>(i)];
    // The wait ends when each slot is filled; this count would also reveal a responder that had
    // been called twice by then.
    EXPECT_EQ(answers[static_cast<std::size_t>(i)], 1);
    ASSERT_TRUE(answer->ok) << answer->value.dump();
    // Comparing dumps checks the order of the members too, and the index in the source shows that
    // no answer went to another request's slot.
    EXPECT_EQ(answer->value.dump(),
              Json({{"title", "Slow but fine"},
                    {"markdown", kBodyText},
                    {"source", server_.url("/slow") + "#" + std::to_string(i)}})
                  .dump());
  }
  EXPECT_EQ(pattern_compile_count(), compiled);
}

TEST_F(ClipFetcher, CommandArgumentErrors) {
  std::optional<CommandAnswer> got;
  std::mutex lock;
  std::condition_variable done;
  handle_host_command("fetch_article", Json{{"url", 5}}, [&](CommandAnswer answer) {
    std::lock_guard<std::mutex> guard(lock);
    got = std::move(answer);
    done.notify_all();
  });
  // Taken after the command is sent: a responder that runs inside handle_host_command locks the
  // same mutex on this thread, and std::mutex is not recursive. An answer already stored ends the
  // wait at once, because the predicate is tested first.
  std::unique_lock<std::mutex> guard(lock);
  ASSERT_TRUE(done.wait_for(guard, 30s, [&] { return got.has_value(); }));
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(got->value, Json("invalid args `url` for command `fetch_article`: invalid type: "
                             "integer `5`, expected a string"));
}

}  // namespace
}  // namespace scrivlet
