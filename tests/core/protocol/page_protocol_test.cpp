/*
 * Follows a request from its path to its answer: the path resolves to a key, the key's extension
 * gives the content type, source digests are joined into the policy text, and the key finds a
 * compressed asset to unpack. Resolution and policy run on inputs made up here, while the asset
 * tests read the program's real table. The last test covers turning arbitrary bytes into valid
 * UTF-8, where a NUL must not end the text.
 */
#include "core/protocol/page_protocol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/protocol/asset_table.h"

namespace scrivlet {
namespace {

// std::less<> lets contains() take a string_view without building a std::string for each lookup.
const std::set<std::string, std::less<>> kKeys = {
    "/index.html",       "/bundle.js", "/bundle.css",       "/app.js",  "/brand/logo-icon.svg",
    "/brand/tokens.css", "/docs.html", "/guide/index.html", "/中文.png"};

// The table is reached only through the callback, so the path rules can be tested against kKeys
// alone, whatever the program really ships.
std::string resolve(std::string_view path) {
  return resolve_asset_key(path, [](std::string_view k) { return kKeys.contains(k); });
}

TEST(PageProtocol, ResolvesRequestPathsToKeys) {
  struct Case {
    const char* request;
    const char* key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/bundle.js", "/bundle.js"},
      {"/brand/", "/index.html"},  // no "/brand", "/brand.html" or "/brand/index.html"
      {"/app", "/index.html"},     // the module needs its extension
      {"/app.js", "/app.js"},
      {"/app.js/", "/app.js"},                             // one trailing slash dropped
      {"/brand/logo%2Dicon.svg", "/brand/logo-icon.svg"},  // percent-encoded hyphen
      {"/%E4%B8%AD%E6%96%87.png", "/中文.png"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"//bundle.css", "/bundle.css"},  // empty components vanish
      {"/./bundle.css", "/bundle.css"},
      {"/missing/deep/file.txt", "/index.html"},
      {"/%FF%FE", "/index.html"},      // bad UTF-8 becomes U+FFFD, still answered
      {"/bundle.js%", "/index.html"},  // a lone percent stays literal
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.request), c.key) << "request " << c.request;
}

TEST(PageProtocol, ContentTypesByExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/bundle.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/bundle.css"), "text/css");
  EXPECT_EQ(content_type_for("/assets/logo.png"), "image/png");
  // The extension is matched without regard to case.
  EXPECT_EQ(content_type_for("/brand/logo-icon.SVG"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/LICENSE"), "text/plain");
  // Only a dot in the last component starts an extension; the one in "/dir.d" belongs to the
  // folder, so this counts as a name without any.
  EXPECT_EQ(content_type_for("/dir.d/file"), "text/plain");
}

TEST(PageProtocol, PolicyTextIsPinned) {
  // Any change to what the page may load or run must show up here.
  const std::string base =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https: http:; "
      "font-src 'self' data:; media-src 'self' data:; connect-src 'self' "
      "https://updates.scrivlet.app";
  // The empty digest in the middle must vanish without leaving a doubled space: three entries give
  // two sources.
  std::string_view digests[] = {"'sha256-AAA='", "", "'sha256-BBB='"};
  EXPECT_EQ(content_security_policy_for(digests, ""),
            base + "; script-src 'self' 'sha256-AAA=' 'sha256-BBB='");
  // The second argument is added after 'self' even when there are no digests.
  EXPECT_EQ(content_security_policy_for({}, "'sha256-CCC='"),
            base + "; script-src 'self' 'sha256-CCC='");
  EXPECT_EQ(content_security_policy_for({}, ""), base + "; script-src 'self'");
}

TEST(AssetTable, HoldsThePageAndDecodesEveryEntry) {
  ASSERT_NE(find_asset("/index.html"), nullptr);
  ASSERT_NE(find_asset("/bundle.js"), nullptr);
  ASSERT_NE(find_asset("/bundle.css"), nullptr);
  // The lookup here is exact. Falling back to the index page is the work of resolve_asset_key, so
  // a miss has to come back as null.
  EXPECT_EQ(find_asset("/app"), nullptr);
  EXPECT_TRUE(find_asset("/index.html")->csp_sources.empty()) << "index.html has no inline code";
  for (const PackedAsset& a : packed_assets()) {
    auto bytes = brotli_decompress(a.data, a.packed_size, a.size);
    // Stops the test before the next line dereferences a failed result.
    ASSERT_TRUE(bytes.ok()) << a.key;
    EXPECT_EQ(bytes->size(), a.size) << a.key;
  }
  auto html =
      brotli_decompress(find_asset("/index.html")->data, find_asset("/index.html")->packed_size,
                        find_asset("/index.html")->size);
  EXPECT_NE(html->find("bundle.js"), std::string::npos);
}

TEST(AssetTable, CorruptStreamIsAnErrorNotACrash) {
  const unsigned char junk[] = {0xde, 0xad, 0xbe, 0xef};
  EXPECT_FALSE(brotli_decompress(junk, sizeof junk, 100).ok());
}

}  // namespace
}  // namespace scrivlet

#include "core/files/text_encoding.h"

namespace scrivlet {
namespace {

TEST(TextEncoding, LossyConversionKeepsEverythingValid) {
  using namespace std::string_literals;
  // The fields are std::string because a const char* would end at the first NUL. A hex escape
  // takes in every hex digit after it, so the literals are split before "b"; otherwise "\xffb"
  // would be read as one escape.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a\xff"s
       "b",
       "a\xEF\xBF\xBD"s
       "b"},
      {"a\0b"s, "a\0b"s},                          // NUL is text, not an end
      {"\xe4\xb8"s, "\xEF\xBF\xBD"s},  // a cut-off character: one maximal subpart
      {"中文", "中文"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
  // The bad byte stands after the NUL, so a check that stopped at the NUL would wrongly answer
  // true.
  EXPECT_FALSE(is_valid_utf8("a\0\xff"s));
  EXPECT_TRUE(is_valid_utf8("a\0b"s));
  // Letters on both sides of the NUL must change, and the NUL itself must stay.
  EXPECT_EQ(unicode_lower("ÀB\0Ç"s), "àb\0ç"s);
}

}  // namespace
}  // namespace scrivlet
