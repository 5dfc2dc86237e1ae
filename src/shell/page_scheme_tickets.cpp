/*
 * Redeems one-time tickets for file bytes held in the shared ticket store. The path must yield a
 * token, or the request is handed back unanswered; then the method and the asking page are
 * checked, and only then is the ticket redeemed. Since redeeming comes last, a refused request
 * does not use up a ticket. Each outcome, good or bad, leaves through finish(), so they all carry
 * the same protective headers.
 */
#include "shell/page_scheme_tickets.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/protocol/file_tickets.h"
#include "core/protocol/page_address.h"
#include "shell/gobject_ptr.h"

namespace scrivlet::shell {
namespace {

// The headers every ticket answer carries: never cached, never sniffed as a script or a style
// sheet, never embedded by another origin.
SoupMessageHeaders* ticket_headers(const char* content_type) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cross-Origin-Resource-Policy", "same-origin");
  return headers;
}

// Borrows `body`: the stream takes its own reference, and the caller still has to drop the one it
// holds. A status other than 200 is labelled as plain text.
void finish(WebKitURISchemeRequest* request, GBytes* body, guint status, const char* reason) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  const char* type = status == 200 ? "application/octet-stream" : "text/plain";
  webkit_uri_scheme_response_set_content_type(response.get(), type);
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  // The response takes ownership of the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), ticket_headers(type));
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The body is static and has zero length, so there is no buffer to free; only the GBytes wrapper
// is released.
void finish_empty(WebKitURISchemeRequest* request, guint status, const char* reason) {
  GBytes* empty = g_bytes_new_static("", 0);
  finish(request, empty, status, reason);
  g_bytes_unref(empty);
}

// Judges a request by the address its view is showing and by its Origin header. A request without
// a view, or whose view has no address, is refused. A missing Origin is passed on as nullopt,
// which keeps it distinct from an empty one.
bool from_own_page(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const gchar* shown = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin =
      headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return shown != nullptr &&
         is_own_page_request(
             shown, origin != nullptr ? std::optional<std::string_view>(origin) : std::nullopt);
}

}  // namespace

bool serve_ticket_request(WebKitURISchemeRequest* request) {
  const gchar* raw_path = webkit_uri_scheme_request_get_path(request);
  auto token = ticket_token_of(raw_path != nullptr ? raw_path : "");
  if (!token) return false;

  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  // A null method is let through as if it were GET; HEAD and POST, for example, get 405.
  if (method != nullptr && std::string_view(method) != "GET") {
    finish_empty(request, 405, "Method Not Allowed");
    return true;
  }
  // Anyone else gets the same answer as for a token that never existed, and the ticket stays.
  if (!from_own_page(request)) {
    finish_empty(request, 404, "Not Found");
    return true;
  }
  auto redeemed = file_tickets().redeem(*token);
  // The result holds either the file's bytes or the reason there are none: kGone becomes 410, any
  // other miss 404.
  if (auto* miss = std::get_if<FileTicketStore::Miss>(&redeemed)) {
    if (*miss == FileTicketStore::Miss::kGone) {
      finish_empty(request, 410, "Gone");
    } else {
      finish_empty(request, 404, "Not Found");
    }
    return true;
  }
  // The bytes move into the GBytes, which frees them once the web view has read the stream.
  auto* held = new std::string(std::get<std::string>(std::move(redeemed)));
  GBytes* body = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  finish(request, body, 200, "OK");
  g_bytes_unref(body);
  return true;
}

}  // namespace scrivlet::shell
