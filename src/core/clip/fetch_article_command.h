// The fetch_article host command: fetch a web article and answer its record
// (title, markdown, source) or the failure text. Runs on a worker thread.
#pragma once

#include <string>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

Result<Json> fetch_article_command(const std::string& url);

}  // namespace scrivlet
