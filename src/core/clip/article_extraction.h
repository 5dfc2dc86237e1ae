// Picking an article out of a downloaded page: its title, the platform its address belongs to,
// the element that holds its body, and the body as Markdown.
#pragma once

#include <string>
#include <string_view>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

struct ArticleRecord {
  std::string title;
  std::string markdown;
  std::string source;
};

// {"title", "markdown", "source"}, in this order.
Json to_json(const ArticleRecord& record);

inline constexpr std::string_view kUntitled = "未命名";
inline constexpr std::string_view kNothingExtracted =
    "未提取到正文（页面可能需要登录或被反爬限制）";

// The og:title, else the title element (without the cloud-document and official-account
// suffixes), else the first h1, else "未命名".
Result<std::string> choose_title(std::string_view html);

// "wechat", "feishu", "xhs" or "web", by plain case-sensitive substring tests on the address.
std::string_view platform_key(std::string_view url);

// The HTML that holds the article: the platform's containers first, then generic ones, else the
// whole page.
Result<std::string> choose_body(std::string_view html, std::string_view platform);

// The record for a page's text fetched from `url`; fails when the body converts to nothing.
Result<ArticleRecord> extract_article(std::string_view html, std::string_view url);

}  // namespace scrivlet
