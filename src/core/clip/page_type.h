// Whether a fetched answer is a web page at all, before anything is taken out of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// Fails with "不是网页：" and the answer's media type (for example "image/png"), "内容为空" for an
// empty body, or "未标明类型" for an answer without a type that does not begin like markup.
Status check_web_page(const std::optional<std::string>& content_type, std::string_view body);

}  // namespace scrivlet
