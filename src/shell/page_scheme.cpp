/*
 * Answers requests on the page's scheme from the packed asset table. A request is first offered to
 * the ticket code; if that declines, its path is resolved to an asset key, and the asset is
 * decompressed and sent as an in-memory stream with its headers. HTML answers also carry a content
 * security policy built from the injected scripts' digests and the asset's own sources.
 */
#include "shell/page_scheme.h"

#include <string>
#include <vector>

#include "core/protocol/asset_table.h"
#include "core/protocol/page_protocol.h"
#include "shell/gobject_ptr.h"
#include "shell/page_scheme_tickets.h"

namespace scrivlet::shell {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer) {
  // One-time file addresses are answered apart; no other path ever reads from disk.
  if (serve_ticket_request(request)) return;
  const gchar* raw_path = webkit_uri_scheme_request_get_path(request);
  // The lookup is passed in as a predicate, so the resolver can test candidate keys against the
  // table. A missing path counts as an empty one.
  std::string key = resolve_asset_key(raw_path != nullptr ? raw_path : "",
                                      [](std::string_view k) { return find_asset(k) != nullptr; });
  const PackedAsset* asset = find_asset(key);
  // An unknown key and a failed decompression both end up as an error in `bytes`, so one branch
  // below handles them. The load then fails outright instead of getting an HTTP status.
  auto bytes = asset != nullptr ? brotli_decompress(asset->data, asset->packed_size, asset->size)
                                : Result<std::string>(fail("asset table has no " + key));
  if (!bytes) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, bytes.error().c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }

  auto* data = new std::string(std::move(bytes).value());
  const auto size = data->size();
  // The bytes own `data` and free it when the web view is done with the stream.
  GBytes* gbytes = g_bytes_new_with_free_func(
      data->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, data);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(gbytes));
  // The stream holds its own reference to the bytes, so the local one can go.
  g_bytes_unref(gbytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  const std::string content_type(content_type_for(key));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The length test comes first because size() - 5 would wrap around for a shorter key and
  // compare() would throw. For "index.html", 10 characters long, the comparison starts at 5 and
  // matches ".html".
  if (key.size() >= 5 && key.compare(key.size() - 5, 5, ".html") == 0) {
    std::vector<std::string_view> digests;
    for (const InjectedScript& s : injected_scripts()) digests.push_back(s.digest);
    const std::string policy = content_security_policy_for(digests, asset->csp_sources);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  // The response takes ownership of the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace scrivlet::shell
