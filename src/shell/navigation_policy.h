// Keeps the main web view on the page protocol: a navigation of the page to any other scheme is
// ignored, and so is every request for a new window. Links to the web are opened by the opener's
// click rule instead, and the command channel stays with the application's own page.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace scrivlet::shell {

// Whether the page may navigate to `uri`: the page protocol, and the empty documents
// "about:blank" and "about:srcdoc" that frames start with.
bool navigation_allowed(std::string_view uri);

void keep_on_page_protocol(WebKitWebView* view);

}  // namespace scrivlet::shell
