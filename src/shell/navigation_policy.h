// Keeps the main web view on the page's own index document: a navigation anywhere else (another
// scheme, or another address of the page protocol, which would unload every open tab) is
// ignored, and so is every request for a new window. Links to the web are opened by the
// opener's click rule instead, and the command channel stays with the application's own page.
#pragma once

#include <webkit2/webkit2.h>

namespace scrivlet::shell {

void keep_on_page_protocol(WebKitWebView* view);

}  // namespace scrivlet::shell
