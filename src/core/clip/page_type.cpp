#include "core/clip/page_type.h"

#include <algorithm>
#include <array>

namespace scrivlet {
namespace {

constexpr std::string_view kNotAPage = "不是网页：";

bool is_http_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_http_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_http_space(s.back())) s.remove_suffix(1);
  return s;
}

// The media type of a Content-Type value, lower-cased, without its parameters.
std::string media_type(std::string_view content_type) {
  std::string type(trim(content_type.substr(0, content_type.find(';'))));
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return type;
}

// Without a declared type, a body that begins with "<" (after a byte-order mark and white
// space) is taken for markup.
bool looks_like_markup(std::string_view body) {
  for (std::string_view bom : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                               std::string_view("\xFE\xFF")}) {
    if (body.starts_with(bom)) {
      body.remove_prefix(bom.size());
      break;
    }
  }
  // UTF-16 text has a NUL beside every ASCII character; those are passed over too.
  for (char c : body) {
    if (c == '<') return true;
    if (!is_http_space(c) && c != '\0') return false;
  }
  return false;
}

}  // namespace

Status check_web_page(const std::optional<std::string>& content_type, std::string_view body) {
  if (body.empty()) return fail(std::string(kNotAPage) + "内容为空");
  const std::string type = content_type ? media_type(*content_type) : std::string();
  static constexpr std::array<std::string_view, 2> kPageTypes{"text/html", "application/xhtml+xml"};
  if (std::find(kPageTypes.begin(), kPageTypes.end(), type) != kPageTypes.end()) return ok_status();
  if (!type.empty()) return fail(std::string(kNotAPage) + type);
  if (looks_like_markup(body)) return ok_status();
  return fail(std::string(kNotAPage) + "未标明类型");
}

}  // namespace scrivlet
