// The whole clip of one address: download the page, decode it, pick title and body, convert the
// body to Markdown. Each call is independent; only the pattern cache is shared between calls.
#pragma once

#include <string_view>

#include "core/clip/article_extraction.h"
#include "core/clip/page_request.h"
#include "core/common/result.h"

namespace scrivlet {

// The article record, or the failure text the fetch_article command answers.
Result<ArticleRecord> fetch_article(std::string_view url, const PageRequestLimits& limits = {});

}  // namespace scrivlet
