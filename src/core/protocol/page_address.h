// Which addresses belong to the application's own page, for the shell's navigation policy and
// the command channel's check of who is asking.
#pragma once

#include <optional>
#include <string_view>

namespace scrivlet {

// An address of the page protocol ("scrivlet:...").
bool is_page_protocol_address(std::string_view uri);

// The page's own index document, with or without a fragment.
bool is_index_document_address(std::string_view uri);

// Whether the web view may navigate to `uri`. The page is a single document holding every open
// tab, so only the index document itself (a reload or a fragment) is allowed, plus
// "about:srcdoc" for frames with inline content. Everything else, other page-protocol addresses
// and "about:blank" included, would unload the page.
bool page_navigation_allowed(std::string_view uri);

// Whether a request of the page protocol comes from the application's own page: the web view
// shows the index document, and the request names no origin (a same-origin fetch) or the page's.
bool is_own_page_request(std::string_view shown_uri, std::optional<std::string_view> origin);

}  // namespace scrivlet
