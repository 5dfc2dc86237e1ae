/*
 * Turns typed addresses and Location values into absolute http or https addresses for curl.
 * request_address cleans the text, checks the scheme, rebuilds the address from its parts and lets
 * curl's URL parser accept or reject it. redirect_address joins a relative Location to its base
 * and then passes the result through request_address, so a redirect meets the same scheme rule as
 * a typed address.
 */
#include "core/clip/request_address.h"

#include <cstdio>

#include "core/clip/curl_handles.h"

namespace scrivlet {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view strip_c0_and_space(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

std::string without_tabs_and_newlines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// Percent-encodes what may not appear raw in a request target: controls, space, quotes and angle
// brackets, the backtick and every non-ASCII byte (UTF-8 text becomes its encoded bytes).
std::string encode_target(std::string_view s) {
  // A "%" is copied as it stands, so text that is already encoded is not encoded twice. A space
  // becomes %20 and "é" in UTF-8 becomes %C3%A9.
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`') {
      // Holds "%", two hex digits and the closing NUL.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out.append(hex);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The scheme, lower-cased, when the text starts with one; empty otherwise.
std::string scheme_of(std::string_view s) {
  // A scheme starts with a letter and runs to the first colon. "/a:b" and "a/b:c" have none, but
  // "localhost:8080" yields "localhost", which request_address then refuses.
  if (s.empty() || !is_alpha(s.front())) return {};
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') {
      std::string scheme(s.substr(0, i));
      for (char& ch : scheme) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      }
      return scheme;
    }
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

Result<std::string> curl_url_text(CURLU* url) {
  char* text = nullptr;
  CURLUcode rc = curl_url_get(url, CURLUPART_URL, &text, 0);
  // Takes ownership before the check, so the text is released on both paths; the caller gets a
  // copy.
  CurlString owned(text);
  if (rc != CURLUE_OK) return fail(curl_url_strerror(rc));
  return std::string(owned.get());
}

}  // namespace

Result<std::string> request_address(std::string_view input) {
  std::string text = without_tabs_and_newlines(strip_c0_and_space(input));
  std::string scheme = scheme_of(text);
  if (scheme.empty()) return fail("relative URL without a base");
  if (scheme != "http" && scheme != "https") return fail("URL scheme is not allowed");

  // http and https always have an authority: any run of slashes or backslashes leads to it.
  std::string_view rest = std::string_view(text).substr(scheme.size() + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  // For the input "https:\\host\a?b\c#d" the authority is "host" and the tail starts at "\a".
  std::size_t authority_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty()) return fail("empty host");
  std::string tail(authority_end == std::string_view::npos ? "" : rest.substr(authority_end));
  // Backslashes in the path count as slashes; the fragment is never sent.
  tail = tail.substr(0, tail.find('#'));
  // Stops at "?", since a backslash in the query is data: "\a?b\c" becomes "/a?b\c".
  for (std::size_t i = 0; i < tail.size() && tail[i] != '?'; ++i) {
    if (tail[i] == '\\') tail[i] = '/';
  }

  std::string absolute = scheme + "://" + std::string(authority) + encode_target(tail);
  CurlUrl url(curl_url());
  if (!url) return fail("out of memory");
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, absolute.c_str(), 0);
  if (rc != CURLUE_OK) return fail(curl_url_strerror(rc));
  return curl_url_text(url.get());
}

Result<std::string> redirect_address(std::string_view base, std::string_view location) {
  std::string text = without_tabs_and_newlines(strip_c0_and_space(location));
  // A Location with its own scheme does not need the base.
  if (!scheme_of(text).empty()) return request_address(text);
  CurlUrl url(curl_url());
  if (!url) return fail("out of memory");
  std::string base_text(base);
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, base_text.c_str(), 0);
      rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  std::string relative = encode_target(text.substr(0, text.find('#')));
  // An empty Location, or one that is only a fragment, means the base address itself.
  if (relative.empty()) return curl_url_text(url.get());
  // Setting a relative URL on a handle that already holds one makes curl resolve it, so the base
  // must be set first. A base path of /x/y with "z" gives /x/z.
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, relative.c_str(), 0); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  auto resolved = curl_url_text(url.get());
  if (!resolved) return resolved;
  return request_address(*resolved);
}

}  // namespace scrivlet
