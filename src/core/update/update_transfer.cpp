/*
 * Runs both transfers on a handle set up by new_request, which holds the options they share.
 * libcurl hands the arriving bytes to a callback, on_text or on_file, that fills a sink on the
 * caller's stack. A callback that wants to stop notes the reason in its sink and answers 0, which
 * libcurl reports as a plain write error. The functions therefore look at the sink before the
 * result code, or the real cause would be lost.
 */
#include "core/update/update_transfer.h"

#include <curl/curl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include "core/app/app_config.h"
#include "core/clip/curl_handles.h"
#include "core/clip/http_status_text.h"
#include "core/common/system_error.h"
#include "core/update/update_refusal.h"

namespace scrivlet::update {
namespace {

constexpr long kManifestTimeoutMs = 15000;
constexpr long kConnectTimeoutMs = 10000;
constexpr std::size_t kManifestLimit = 1 << 20;
// A download that moves fewer than 1 kB/s for 30 s is given up.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 30;

// Sets libcurl up once per process, whichever thread asks first; later callers wait until that is
// done.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// `error_buffer` must hold CURL_ERROR_SIZE bytes and outlive the transfer, since libcurl keeps the
// pointer. The url and user agent strings are copied by libcurl. Answers an empty handle when
// libcurl can't create one, so callers test it first.
CurlEasy new_request(const std::string& url, char* error_buffer) {
  ensure_curl();
  CurlEasy curl(curl_easy_init());
  if (!curl) return curl;
  static const std::string user_agent =
      std::string(app_config::kProductName) + "/" + std::string(app_config::kVersion);
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https address never leads to plain http.
  const bool plain =
      url.size() >= 5 && std::equal(url.begin(), url.begin() + 5,
                                    "http:", [](char a, char b) { return (a | 0x20) == b; });
  // The comparison above ignores case by setting bit 0x20, which turns 'H' into 'h' and leaves ':'
  // as it is, so "HTTP:" counts as plain too.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, plain ? "http,https" : "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host asked for; SSL_VERIFYPEER alone checks only who
  // issued it.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  return curl;
}

// Prefers the message written for this transfer; the buffer stays empty when libcurl had nothing
// more exact than the code.
std::string transfer_error(CURLcode code, const char* error_buffer) {
  return error_buffer[0] != '\0' ? std::string(error_buffer)
                                 : std::string(curl_easy_strerror(code));
}

struct TextSink {
  std::string body;
  bool too_long = false;
};

std::size_t on_text(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<TextSink*>(user);
  const std::size_t n = size * count;
  // Tested before the append, so the body never grows past the limit. Answering 0 for a chunk that
  // is not empty makes libcurl abort.
  if (sink.body.size() + n > kManifestLimit) {
    sink.too_long = true;
    return 0;
  }
  sink.body.append(data, n);
  return n;
}

// What download_to and on_file share during one transfer. The first three members are filled by
// position in download_to, so their order matters. The flags and `write_error` tell download_to
// why on_file stopped.
struct FileSink {
  int fd = -1;
  CURL* curl = nullptr;
  const DownloadEvents* events = nullptr;
  bool started = false;
  bool refused = false;  // a status outside 200-299: nothing of its body is written
  long status = 0;
  int write_error = 0;
  std::uint64_t max_bytes = kMaxPackageBytes;
  std::uint64_t written = 0;
  std::uint64_t announced = 0;  // Content-Length, 0 when unknown
  bool too_large = false;
  std::uint64_t free_bytes = 0;
  bool no_room = false;
};

// Bytes the file system holding `fd` has free for this user, or none when unknown.
std::optional<std::uint64_t> free_space(int fd) {
  struct statvfs fs {};
  if (::fstatvfs(fd, &fs) != 0) return std::nullopt;
  // f_bavail leaves out the blocks reserved for root and is counted in units of f_frsize.
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// The first call judges the answer by its status and announced size before a byte is written; each
// later call only counts and writes. Every early stop sets its own field in the sink first.
std::size_t on_file(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<FileSink*>(user);
  const std::size_t n = size * count;
  if (!sink.started) {
    sink.started = true;
    // The headers are complete once body bytes arrive, so status and length can be read here.
    curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &sink.status);
    if (sink.status < 200 || sink.status > 299) {
      sink.refused = true;
      return 0;
    }
    // Stays -1 when the server announced no length. `announced` is then 0, which passes both
    // checks below, and `started` is told that the total is unknown.
    curl_off_t length = -1;
    curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0) sink.announced = static_cast<std::uint64_t>(length);
    if (sink.announced > sink.max_bytes) {
      sink.too_large = true;
      return 0;
    }
    // When the free space can't be read the check is skipped, and a full disk shows up as a write
    // error instead.
    if (auto room = free_space(sink.fd); room && sink.announced > *room) {
      sink.no_room = true;
      sink.free_bytes = *room;
      return 0;
    }
    if (sink.events->started) {
      sink.events->started(length >= 0
                               ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                               : std::nullopt);
    }
  }
  // Holds also when the length was missing or wrong. With the default limit of 67108864 bytes and
  // 67108000 already counted, a chunk of 1000 would reach 67109000 and is refused unwritten.
  if (sink.written + n > sink.max_bytes) {
    sink.too_large = true;
    return 0;
  }
  sink.written += n;
  std::size_t written = 0;
  // write() may take only part of the chunk, so the loop goes on from where it stopped; a call
  // interrupted by a signal is repeated.
  while (written < n) {
    const ssize_t w = ::write(sink.fd, data + written, n - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      sink.write_error = errno;
      return 0;
    }
    written += static_cast<std::size_t>(w);
  }
  if (sink.events->chunk) sink.events->chunk(n);
  return n;
}

std::string status_text(long status) {
  return std::to_string(status) + " " + std::string(reason_phrase(status));
}

}  // namespace

Result<TextAnswer> fetch_text(const std::string& url) {
  // Declared before the handle, so it is destroyed after it.
  char error_buffer[CURL_ERROR_SIZE] = {};
  CurlEasy curl = new_request(url, error_buffer);
  if (!curl) return fail("cannot start an HTTP request");
  TextSink sink;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  // Limits the whole transfer, connecting included. The package has no such limit, only a lowest
  // speed, because its duration depends on the line.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, kManifestTimeoutMs);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_text);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  // libcurl does not copy the list, so `headers` has to live until the transfer is over.
  CurlSlist headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  const CURLcode rc = curl_easy_perform(h);
  if (sink.too_long) return fail("the update manifest is too large");
  if (rc != CURLE_OK)
    return fail("cannot reach the update server: " + transfer_error(rc, error_buffer));
  TextAnswer answer;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  // The text belongs to the handle and is copied into the answer before the handle goes; null
  // means that the server sent no content type.
  const char* type = nullptr;
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  if (type != nullptr) answer.content_type = type;
  answer.body = std::move(sink.body);
  return answer;
}

Status download_to(const std::string& url, int fd, const DownloadEvents& events,
                   std::uint64_t max_bytes) {
  char error_buffer[CURL_ERROR_SIZE] = {};
  CurlEasy curl = new_request(url, error_buffer);
  if (!curl) return fail("cannot start an HTTP request");
  CURL* h = curl.get();
  FileSink sink{fd, h, &events};
  sink.max_bytes = max_bytes;
  // Whole MB for the message: 67108864 >> 20 is 64.
  const std::string limit_mb = std::to_string(max_bytes >> 20);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_file);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  const CURLcode rc = curl_easy_perform(h);
  long status = sink.status;
  // on_file may not run for an answer without a body, such as a bare 404, so the status is fetched
  // here.
  if (!sink.started) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (sink.refused || (rc == CURLE_OK && (status < 200 || status > 299))) {
    return fail("Download request failed with status: " + status_text(status));
  }
  if (sink.too_large) {
    return refusal(
        "更新包超过 " + limit_mb + " MB 上限，已拒绝",
        "update refused: the package from " + url + " is larger than " + std::to_string(max_bytes) +
            " bytes" +
            (sink.announced > 0 ? " (Content-Length " + std::to_string(sink.announced) + ")"
                                : std::string()));
  }
  if (sink.no_room) {
    return refusal("磁盘空间不足，无法下载更新",
                   "the package needs " + std::to_string(sink.announced) + " bytes, " +
                       std::to_string(sink.free_bytes) + " are free beside the program");
  }
  if (sink.write_error != 0) {
    return refusal(sink.write_error == ENOSPC ? "磁盘空间不足，无法下载更新" : "无法写入更新包",
                   "cannot write the downloaded package: " + system_message(sink.write_error));
  }
  // What is left is libcurl's own failure, such as a lost connection, a TLS error or too low a
  // speed.
  if (rc != CURLE_OK) {
    return refusal("下载中断，请稍后重试",
                   "the download was interrupted: " + transfer_error(rc, error_buffer));
  }
  return ok_status();
}

}  // namespace scrivlet::update
