// Events from the shell to the page: a script that calls the dispatcher the shell injects into
// every page, window.__scrivletShellEvent(name, payload).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/channel/json.h"

namespace scrivlet::shell {

// The script that delivers one event; it evaluates to true when the page took the event.
std::string page_event_script(std::string_view name, const Json& payload);

// Delivers the event. `taken`, when given, learns whether the page took it; a page without the
// dispatcher, or whose script failed, did not.
void emit_page_event(WebKitWebView* view, std::string_view name, const Json& payload,
                     std::function<void(bool taken)> taken = {});

}  // namespace scrivlet::shell
