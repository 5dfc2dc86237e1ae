/*
 * Asks the page for its self-test report once two conditions are met, in either order: a timer has
 * fired and a load has finished. The timer and the load signal each set a flag on one shared
 * request object and then try to ask, so whichever comes last gets through. The injected script
 * then polls inside the page until the page can report.
 */
#include "shell/selftest_hook.h"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "core/channel/json.h"
#include "core/files/text_encoding.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"

namespace scrivlet::shell {
namespace {

constexpr guint kFirstAskSeconds = 4;

// Waits for both the four seconds and the page's load, then asks once.
struct SelftestRequest {
  MainWindow& window;
  bool time_passed = false;
  bool loaded = false;
  bool asked = false;
  SignalConnection load_signal;

  explicit SelftestRequest(MainWindow& w) : window(w) {}

  void maybe_ask() {
    if (asked || !time_passed || !loaded || window.destroyed()) return;
    asked = true;
    std::string path = utf8_lossy(g_get_tmp_dir());
    if (path.empty() || path.back() != '/') path += '/';
    path += "dbe-selftest.json";
    window.evaluate_script(selftest_script(path));
  }

  static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* request = static_cast<SelftestRequest*>(self);
    // A new page has replaced the old one, so an earlier finished load stops counting until this
    // one finishes too.
    if (event == WEBKIT_LOAD_COMMITTED) request->loaded = false;
    if (event != WEBKIT_LOAD_FINISHED) return;
    request->loaded = true;
    request->maybe_ask();
  }
};

}  // namespace

std::string selftest_script(const std::string& report_path) {
  // Dumping the path as JSON quotes and escapes it, so a quote or backslash in it stays inside the
  // script's string literal.
  const std::string literal = Json(report_path).dump();
  return "(() => {"
         "  const ask = () => {"
         "    const t = window.__test;"
         "    if (!t || !t.selfReport || !t.started) return false;"
         "    t.selfReport(" +
         literal +
         ");"
         "    return true;"
         "  };"
         "  if (ask()) return;"
         "  const timer = setInterval(() => { if (ask()) clearInterval(timer); }, 200);"
         "})();";
}

void start_selftest_hook(bool selftest, MainWindow& window) {
  if (!selftest) return;
  // Lives as long as the program: the request is asked at most once.
  static std::unique_ptr<SelftestRequest> request;
  request = std::make_unique<SelftestRequest>(window);
  WebKitWebView* view = window.web_view();
  // The load may have finished before the signal is connected; the URI check keeps a view that has
  // not begun loading from counting as loaded.
  request->loaded = !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) != nullptr;
  request->load_signal.reset(
      view,
      g_signal_connect(view, "load-changed", G_CALLBACK(&SelftestRequest::on_load), request.get()));
  g_timeout_add_seconds(
      kFirstAskSeconds,
      [](gpointer p) -> gboolean {
        auto* r = static_cast<SelftestRequest*>(p);
        r->time_passed = true;
        r->maybe_ask();
        return G_SOURCE_REMOVE;
      },
      request.get());
}

}  // namespace scrivlet::shell
