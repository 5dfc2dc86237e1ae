/*
 * Judges an address by its scheme and, for plain http, its host. Both come from libcurl's URL
 * parser rather than from text matching, so odd spellings are resolved before the comparison.
 */
#include "core/update/update_address.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "core/update/update_refusal.h"

namespace scrivlet::update {
namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct PartFree {
  void operator()(char* p) const { curl_free(p); }
};

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Answers empty when libcurl can't give the part, and an empty text matches no scheme or host
// below. The text is copied before `owned` frees libcurl's buffer.
std::string part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) return {};
  std::unique_ptr<char, PartFree> owned(raw);
  return lower(raw);
}

// libcurl answers an IPv6 host in its brackets, hence "[::1]".
bool is_loopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

}  // namespace

Status check_update_address(const std::string& address, bool allow_loopback_http) {
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  // With no flags set libcurl guesses no scheme, so an address without one fails here.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return refusal("更新地址无效，已拒绝", "update refused: cannot read the address " + address);
  }
  const std::string scheme = part(url.get(), CURLUPART_SCHEME);
  if (scheme == "https") return ok_status();
  if (scheme == "http" && allow_loopback_http && is_loopback(part(url.get(), CURLUPART_HOST))) {
    return ok_status();
  }
  return refusal("更新地址必须使用 https，已拒绝",
                 "update refused: " + address + " is not an https address");
}

}  // namespace scrivlet::update
