// WebDriver support: when a WebDriver service starts the program it may drive the main web view.
#pragma once

#include <webkit2/webkit2.h>

namespace scrivlet::shell {

// Allows automation on `context` and hands the main web view to every automation session.
// `view` must have been created with "is-controlled-by-automation".
void enable_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace scrivlet::shell
