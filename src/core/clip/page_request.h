// Downloading one page over HTTP(S): a fresh libcurl client per call with the browser-like
// headers the clipper sends, redirects followed here (so each hop gets its own proxy choice and
// scheme check), one overall time limit, and gzip and brotli decoded on the way in.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

struct PageRequestLimits {
  std::chrono::milliseconds time_limit{25000};  // connection, request, redirects and body
  int max_redirects = 10;
  // The body after its content coding is undone; a small compressed page can inflate without
  // bound, and the whole body is held in memory.
  std::size_t max_body_bytes = std::size_t{64} * 1024 * 1024;
};

struct FetchedPage {
  std::string body;                         // decoded content coding, raw charset
  std::optional<std::string> content_type;  // the final response's Content-Type header
};

inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";
inline constexpr std::string_view kRequestFailedPrefix = "请求失败: ";
inline constexpr std::string_view kReadFailedPrefix = "读取响应失败: ";

// The final 2xx response's body, or the failure text as the command answers it:
// "请求失败: ..." before the final response head, "HTTP {code} {reason}" for another final
// status, "读取响应失败: ..." while reading the body, or the client's own text when it cannot be
// set up.
Result<FetchedPage> request_page(std::string_view url, const PageRequestLimits& limits);

}  // namespace scrivlet
