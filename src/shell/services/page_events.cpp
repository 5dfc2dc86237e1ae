/*
 * Wraps an event in a small script and runs it in the web view. A caller's callback is kept on the
 * heap until the evaluation ends, and then learns whether the dispatcher returned exactly true.
 * Without a callback the result is dropped.
 */
#include "shell/services/page_events.h"

#include <memory>

#include "shell/gobject_ptr.h"

namespace scrivlet::shell {
namespace {

using Taken = std::function<void(bool)>;

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Taken> taken(static_cast<Taken*>(data));
  GError* raw_error = nullptr;
  GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
  GErrorPtr error(raw_error);
  // A failed evaluation gives a null value, and a non-boolean result counts as not taken.
  const bool took = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
  (*taken)(took);
}

}  // namespace

std::string page_event_script(std::string_view name, const Json& payload) {
  // The payload travels as the text of a string literal given to JSON.parse: a large payload
  // (a batch of search results) parses many times faster that way than as an object literal.
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The payload is dumped twice: {"a":1} becomes the literal "{\"a\":1}", which JSON.parse turns
  // back into the object. The replace handler substitutes invalid UTF-8, where the default one
  // would throw.
  const std::string args = Json(std::string(name)).dump() + ", JSON.parse(" +
                           Json(text).dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  return "(() => { const d = window.__scrivletShellEvent;"
         " return typeof d === 'function' && d(" +
         args + ") === true; })()";
}

void emit_page_event(WebKitWebView* view, std::string_view name, const Json& payload,
                     std::function<void(bool taken)> taken) {
  const std::string script = page_event_script(name, payload);
  if (!taken) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  // Ownership passes to on_evaluated() through release(), since the evaluation ends after this
  // function has returned.
  auto owned = std::make_unique<Taken>(std::move(taken));
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, &on_evaluated, owned.release());
}

}  // namespace scrivlet::shell
