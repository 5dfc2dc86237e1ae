#include "core/clip/fetch_article_command.h"

namespace scrivlet {

// Replaced by the article fetcher.
Result<Json> fetch_article_command(const std::string& url) {
  return fail("fetch_article is not available: " + url);
}

}  // namespace scrivlet
