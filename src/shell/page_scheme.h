// The page protocol: the custom URI scheme that serves the asset table to the web view.
#pragma once

#include <webkit2/webkit2.h>

namespace scrivlet::shell {

// Registers the scheme on `context` as secure, so the page is a secure context.
void register_page_scheme(WebKitWebContext* context);

}  // namespace scrivlet::shell
