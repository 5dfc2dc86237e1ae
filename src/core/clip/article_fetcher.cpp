/*
 * Runs download, type check, decoding and extraction in that order, stopping at the first failure
 * with its error.
 */
#include "core/clip/article_fetcher.h"

#include "core/clip/body_decoding.h"
#include "core/clip/page_type.h"

namespace scrivlet {

Result<ArticleRecord> fetch_article(std::string_view url, const PageRequestLimits& limits) {
  auto page = request_page(url, limits);
  if (!page) return fail(page.error());
  if (Status page_type = check_web_page(page->content_type, page->body); !page_type)
    return fail(page_type.error());
  std::string html = decode_body(page->body, page->content_type);
  // Releases the raw bytes before extraction makes its own copies of the text.
  page->body.clear();
  page->body.shrink_to_fit();
  return extract_article(html, url);
}

}  // namespace scrivlet
