/*
 * Turns a page's HTML into an article record by running regular expressions over the raw text,
 * with no parse tree. extract_article takes the title from the whole page, then maps the address
 * to a platform key, which decides the container patterns choose_body tries before the generic
 * ones. The chosen HTML is converted to Markdown. A pattern that finds nothing sends the search to
 * the next fallback, while a pattern error ends the extraction.
 */
#include "core/clip/article_extraction.h"

#include <array>
#include <span>
#include <utility>

#include "core/clip/entities.h"
#include "core/clip/html_to_markdown.h"
#include "core/clip/text_rules.h"

namespace scrivlet {
namespace {

// Attributes can stand in either order, so the tag needs two patterns: this one wants property
// before content, the next one the reverse.
constexpr std::string_view kOgTitleFirst =
    R"((?is)<meta[^>]+property=["']og:title["'][^>]*content=["']([^"']+)["'])";
constexpr std::string_view kOgTitleLast =
    R"((?is)<meta[^>]+content=["']([^"']+)["'][^>]*property=["']og:title["'])";
constexpr std::string_view kTitleElement = R"((?is)<title[^>]*>([\s\S]*?)</title>)";
constexpr std::string_view kFirstHeading = R"((?is)<h1[^>]*>([\s\S]*?)</h1>)";
constexpr std::string_view kAnyTag = R"((?is)<[^>]+>)";
constexpr std::array<std::string_view, 2> kTitleSuffixes{{"- 飞书云文档", "- 微信公众平台"}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPlatformHosts{{
    {"mp.weixin.qq.com", "wechat"},
    {"feishu.cn", "feishu"},
    {"larksuite.com", "feishu"},
    {"docs.qq.com", "feishu"},
    {"xiaohongshu.com", "xhs"},
    {"xhslink.com", "xhs"},
}};

// The capture is greedy, unlike the title's: it runs to the last closing div of the page. A lazy
// one would stop at the first nested div's end and cut the article short.
constexpr std::string_view kWechatBody =
    R"((?is)<div[^>]+id=["']js_content["'][^>]*>([\s\S]*)</div>)";
constexpr std::string_view kFeishuDocBody =
    R"((?is)<div[^>]+class=["'][^"']*doc-content[^"']*["'][^>]*>([\s\S]*)</div>)";
constexpr std::string_view kFeishuUnitBody =
    R"((?is)<div[^>]+class=["'][^"']*render-unit-wrapper[^"']*["'][^>]*>([\s\S]*)</div>)";
constexpr std::string_view kXhsDescBody =
    R"((?is)<div[^>]+id=["']detail-desc["'][^>]*>([\s\S]*)</div>)";
constexpr std::string_view kXhsNoteBody =
    R"((?is)<div[^>]+class=["'][^"']*note-text[^"']*["'][^>]*>([\s\S]*)</div>)";
constexpr std::array<std::string_view, 4> kGenericBodies{{
    R"((?is)<article[^>]*>([\s\S]*)</article>)",
    R"((?is)<div[^>]+class=["'][^"']*(?:article|content|post|entry|main)[^"']*["'][^>]*>([\s\S]*)</div>)",
    R"((?is)<main[^>]*>([\s\S]*)</main>)",
    R"((?is)<body[^>]*>([\s\S]*)</body>)",
}};

// Minimum sizes count bytes of captured HTML, tags included, not characters. Without any markup,
// 34 Chinese characters at three UTF-8 bytes each make 102 and pass; 33 make 99 and fail.
constexpr std::size_t kPlatformBodyMinBytes = 101;
constexpr std::size_t kGenericBodyMinBytes = 81;

constexpr std::array<std::string_view, 1> kWechatBodies{{kWechatBody}};
constexpr std::array<std::string_view, 2> kFeishuBodies{{kFeishuDocBody, kFeishuUnitBody}};
constexpr std::array<std::string_view, 2> kXhsBodies{{kXhsDescBody, kXhsNoteBody}};

// The spans point at constant arrays of static lifetime, so they stay valid for the caller. Other
// keys, "web" among them, get an empty span.
std::span<const std::string_view> platform_bodies(std::string_view platform) {
  if (platform == "wechat") return kWechatBodies;
  if (platform == "feishu") return kFeishuBodies;
  if (platform == "xhs") return kXhsBodies;
  return {};
}

// Group 1 of `pattern` with entities decoded and white space collapsed; empty when no match.
Result<std::string> captured_text(std::string_view html, std::string_view pattern,
                                  bool strip_tags) {
  auto captured = capture_first(html, pattern);
  if (!captured) return fail(captured.error());
  if (!*captured) return std::string();
  std::string text = std::move(**captured);
  // Tags go before entities are decoded, so that an escaped "&lt;b&gt;" stays in the text as "<b>"
  // and is not stripped as a tag.
  if (strip_tags) {
    auto untagged = replace_all(text, kAnyTag, "");
    if (!untagged) return fail(untagged.error());
    text = std::move(untagged).value();
  }
  auto decoded = decode_entities(text);
  if (!decoded) return fail(decoded.error());
  return collapse_whitespace(*decoded);
}

// Removes the piece wherever it stands, not just at the end. The piece must not be empty: an empty
// one is found at every position and the loop would not end.
std::string remove_every(std::string text, std::string_view piece) {
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
  return text;
}

// The first capture of `patterns`, in order, that holds at least `min_bytes` bytes.
Result<std::optional<std::string>> first_long_capture(std::string_view html,
                                                      std::span<const std::string_view> patterns,
                                                      std::size_t min_bytes) {
  for (std::string_view pattern : patterns) {
    auto captured = capture_first(html, pattern);
    if (!captured) return fail(captured.error());
    // A capture that is too short does not end the search; the next pattern gets its turn.
    if (*captured && (*captured)->size() >= min_bytes) return std::move(captured).value();
  }
  return std::optional<std::string>();
}

}  // namespace

Json to_json(const ArticleRecord& record) {
  Json json = Json::object();
  json["title"] = record.title;
  json["markdown"] = record.markdown;
  json["source"] = record.source;
  return json;
}

Result<std::string> choose_title(std::string_view html) {
  for (std::string_view og : {kOgTitleFirst, kOgTitleLast}) {
    auto title = captured_text(html, og, false);
    if (!title) return title;
    if (!title->empty()) return title;
  }
  auto title = captured_text(html, kTitleElement, false);
  if (!title) return title;
  if (!title->empty()) {
    std::string stripped = std::move(title).value();
    // "Plan - 飞书云文档" becomes "Plan " here and "Plan" after the trim. A title made of nothing but a
    // suffix ends up empty and falls through to the first h1.
    for (std::string_view suffix : kTitleSuffixes) stripped = remove_every(stripped, suffix);
    stripped = trim(stripped);
    if (!stripped.empty()) return stripped;
  }
  auto heading = captured_text(html, kFirstHeading, true);
  if (!heading) return heading;
  if (!heading->empty()) return heading;
  return std::string(kUntitled);
}

std::string_view platform_key(std::string_view url) {
  for (const auto& [host, key] : kPlatformHosts) {
    if (url.find(host) != std::string_view::npos) return key;
  }
  return "web";
}

Result<std::string> choose_body(std::string_view html, std::string_view platform) {
  auto body = first_long_capture(html, platform_bodies(platform), kPlatformBodyMinBytes);
  if (!body) return fail(body.error());
  // Reached for "web" as well, whose empty pattern list yields no capture. The error check is
  // repeated because body now holds a new result.
  if (!*body) body = first_long_capture(html, kGenericBodies, kGenericBodyMinBytes);
  if (!body) return fail(body.error());
  if (*body) return std::move(**body);
  return std::string(html);
}

Result<ArticleRecord> extract_article(std::string_view html, std::string_view url) {
  auto title = choose_title(html);
  if (!title) return fail(title.error());
  auto body = choose_body(html, platform_key(url));
  if (!body) return fail(body.error());
  auto markdown = html_to_markdown(*body);
  if (!markdown) return fail(markdown.error());
  // A body of images without usable sources, for example, can convert to no text, which counts as
  // a failure even when a title was found.
  if (trim(*markdown).empty()) return fail(std::string(kNothingExtracted));
  return ArticleRecord{std::move(title).value(), std::move(markdown).value(), std::string(url)};
}

}  // namespace scrivlet
