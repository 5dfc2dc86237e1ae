/*
 * Fetches one article with the default request limits and answers its record as JSON.
 */
#include "core/clip/fetch_article_command.h"

#include "core/clip/article_fetcher.h"

namespace scrivlet {

Result<Json> fetch_article_command(const std::string& url) {
  auto record = fetch_article(url);
  if (!record) return fail(record.error());
  return to_json(*record);
}

}  // namespace scrivlet
