/*
 * Downloads one page with a single libcurl handle that is reused for each hop of a redirect chain.
 * request_page normalises the address, sets the shared options through configure, then loops: pick
 * a proxy, set the time left, run the transfer. The header and body callbacks run inside
 * curl_easy_perform and report through one Hop that curl holds by pointer. They end a transfer
 * early by returning 0, so the loop must look at the Hop flags before curl's own result code. A
 * redirect replaces the address and goes round again; other outcomes return a page or a failure.
 */
#include "core/clip/page_request.h"

#include <algorithm>
#include <mutex>

#include "core/clip/curl_handles.h"
#include "core/clip/http_status_text.h"
#include "core/clip/proxy_choice.h"
#include "core/clip/request_address.h"

namespace scrivlet {
namespace {

using Clock = std::chrono::steady_clock;

// What one response head said, and whether the transfer was stopped at its end on purpose.
struct Hop {
  long status = 0;
  std::optional<std::string> content_type;
  std::optional<std::string> location;
  bool final_head = false;  // a 2xx head arrived: later failures happen while reading the body
  // Curl reports a deliberate stop as a write error too, so the reason has to be recorded here.
  enum class Stop { None, Redirect, Status } stop = Stop::None;
  std::string body;
  // A fresh Hop has a cap of 0, which would refuse any non-empty body, so the cap must be set
  // again after each reset.
  std::size_t max_body_bytes = 0;
  bool body_too_large = false;
};

// Only `text` is folded, so `prefix` must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// `name_length` includes the colon, as in 13 for "content-type:". The result points into curl's
// buffer, so callers copy it before the callback returns.
std::string_view header_value(std::string_view line, std::size_t name_length) {
  std::string_view value = line.substr(name_length);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n')) {
    value.remove_suffix(1);
  }
  return value;
}

// Other 3xx codes, such as 300 and 304, are left out and end as a status failure in on_header.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Runs for every header line of every response head curl reads, including interim (1xx) ones.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    std::size_t cap = hop.max_body_bytes;
    // A status line begins a new head, so whatever an interim head left is dropped. Assigning in
    // place keeps the address curl was given.
    hop = Hop{};
    hop.max_body_bytes = cap;
    std::size_t space = line.find(' ');
    if (space != std::string_view::npos && space + 4 <= line.size()) {
      long code = 0;
      // "HTTP/1.1 404 Not Found" builds 4, 40, 404. A line too short for three digits leaves
      // status 0, which the blank line below turns into a status failure.
      for (char c : line.substr(space + 1, 3))
        code = code * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
      hop.status = code;
    }
  } else if (starts_with_ignoring_case(line, "content-type:")) {
    // The first value wins when a header is repeated within one head.
    if (!hop.content_type) hop.content_type = std::string(header_value(line, 13));
  } else if (starts_with_ignoring_case(line, "location:")) {
    if (!hop.location) hop.location = std::string(header_value(line, 9));
  } else if (line == "\r\n" || line == "\n") {
    if (hop.status >= 100 && hop.status < 200) return length;  // interim; the real head follows
    // Must come before the range test: a 302 with a Location is followed, while one without it
    // falls through and fails as a plain status.
    if (is_followed_redirect(hop.status) && hop.location) {
      hop.stop = Hop::Stop::Redirect;
      return 0;  // its body is of no use; stop here
    }
    if (hop.status < 200 || hop.status > 299) {
      hop.stop = Hop::Stop::Status;
      return 0;
    }
    hop.final_head = true;
  }
  return length;
}

// Stops the transfer (a write error) once the decoded body would pass its cap.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  std::size_t length = size * count;
  // Subtracting keeps the test free of overflow, and body.size() never exceeds the cap. With a cap
  // of 10 and 8 bytes held, a chunk of 2 fits exactly and a chunk of 3 is refused whole.
  if (length > hop.max_body_bytes - hop.body.size()) {
    hop.body_too_large = true;
    return 0;
  }
  hop.body.append(data, length);
  return length;
}

// 67108864 gives "64 MB"; 1500 is not a whole multiple and gives "1500 bytes".
std::string body_limit_text(std::size_t limit) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (limit % kMiB == 0) return std::to_string(limit / kMiB) + " MB";
  return std::to_string(limit) + " bytes";
}

// Prefers curl's detailed message; the buffer stays empty when curl wrote none, and the generic
// text for the code is used instead.
std::string describe(CURLcode rc, const char* error_buffer) {
  if (error_buffer[0] != '\0') return error_buffer;
  return curl_easy_strerror(rc);
}

// Sets the options every hop shares; the first option that fails is the set-up failure.
Result<CurlSlist> configure(CURL* curl, Hop& hop, char* error_buffer) {
  curl_slist* list = nullptr;
  for (const char* header :
       {"Accept: text/html,application/xhtml+xml", "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8"}) {
    curl_slist* appended = curl_slist_append(list, header);
    // A failed append leaves the earlier list untouched, so it still has to be freed here.
    if (appended == nullptr) {
      curl_slist_free_all(list);
      return fail("failed to set up the HTTP client: out of memory");
    }
    list = appended;
  }
  CurlSlist headers(list);
  std::string user_agent(kUserAgent);
  CURLcode rc = CURLE_OK;
  // Once one option fails the later calls do nothing, so rc keeps the first error.
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(curl, option, value);
  };
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_USERAGENT, user_agent.c_str());
  set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_ACCEPT_ENCODING, "gzip, br");
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // followed by request_page, hop by hop
  set(CURLOPT_NOSIGNAL, 1L);        // worker threads: no SIGALRM for name resolution
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&hop));
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&hop));
  if (rc != CURLE_OK)
    return fail(std::string("failed to set up the HTTP client: ") + curl_easy_strerror(rc));
  // libcurl copies the user agent string but keeps only a pointer to this list, so the caller must
  // hold it until the last transfer is over.
  return headers;
}

std::once_flag curl_initialised;

}  // namespace

Result<FetchedPage> request_page(std::string_view url, const PageRequestLimits& limits) {
  // Fixed once, before the first hop, so redirects share the budget instead of renewing it.
  const auto deadline = Clock::now() + limits.time_limit;
  auto request_failed = [](std::string_view why) {
    return fail(std::string(kRequestFailedPrefix) + std::string(why));
  };

  auto address = request_address(url);
  if (!address) return request_failed(address.error());

  // Simultaneous first callers wait here until the global set-up has finished, before any of them
  // creates an easy handle.
  std::call_once(curl_initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlEasy curl(curl_easy_init());
  if (!curl) return fail("failed to set up the HTTP client");
  Hop hop;
  char error_buffer[CURL_ERROR_SIZE] = {};
  auto headers = configure(curl.get(), hop, error_buffer);
  if (!headers) return fail(headers.error());

  for (int redirects = 0;;) {
    // With a limit of 25000 ms and 4000 ms already used, this hop gets about 21000. The value can
    // be zero or negative once the deadline has passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    ProxyChoice proxy = choose_proxy(*address);
    // Clears the text of the previous hop, whose deliberate stop may have left a message that
    // describe would otherwise report.
    error_buffer[0] = '\0';
    hop = Hop{};
    hop.max_body_bytes = limits.max_body_bytes;
    CURLcode rc = curl_easy_setopt(curl.get(), CURLOPT_URL, address->c_str());
    // Both strings are set on each hop, even when empty, so the previous hop's choice does not
    // linger and libcurl does not fall back on its own reading of the environment.
    if (rc == CURLE_OK) rc = curl_easy_setopt(curl.get(), CURLOPT_PROXY, proxy.proxy.c_str());
    if (rc == CURLE_OK) rc = curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, proxy.no_proxy.c_str());
    if (rc == CURLE_OK) {
      // 0 would mean "no limit"; a spent budget still gets the smallest real one.
      long budget = static_cast<long>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
      rc = curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, budget);
    }
    if (rc != CURLE_OK)
      return fail(std::string("failed to set up the HTTP client: ") + curl_easy_strerror(rc));

    rc = curl_easy_perform(curl.get());
    if (hop.stop == Hop::Stop::Status) return fail(http_status_failure_text(hop.status));
    if (hop.stop == Hop::Stop::Redirect) {
      // With a maximum of 10, ten redirects are followed and the eleventh fails.
      if (redirects >= limits.max_redirects) {
        return request_failed("Maximum (" + std::to_string(limits.max_redirects) +
                              ") redirects followed");
      }
      // Location may be relative, so it is resolved against the address of the hop that sent it,
      // not the one first requested.
      auto next = redirect_address(*address, *hop.location);
      if (!next) return request_failed("redirect to " + *hop.location + ": " + next.error());
      address = std::move(next);
      ++redirects;
      continue;
    }
    if (hop.body_too_large) {
      hop.body = std::string();
      return fail(std::string(kReadFailedPrefix) + "the page is larger than " +
                  body_limit_text(limits.max_body_bytes) + " once decompressed");
    }
    if (rc != CURLE_OK) {
      std::string why = describe(rc, error_buffer);
      // The same curl error, a timeout for example, gets a different prefix depending on whether
      // the 2xx head was complete.
      if (hop.final_head) return fail(std::string(kReadFailedPrefix) + why);
      return request_failed(why);
    }
    // Covers a transfer that curl calls successful although no 2xx head was completed.
    if (!hop.final_head) return request_failed("no response");
    return FetchedPage{std::move(hop.body), std::move(hop.content_type)};
  }
}

}  // namespace scrivlet
