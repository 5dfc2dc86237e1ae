#include "shell/selftest_hook.h"

#include <glib.h>

#include <chrono>
#include <thread>

#include "core/app/app_config.h"
#include "core/channel/json.h"
#include "core/files/text_encoding.h"
#include "shell/main_window.h"

namespace scrivlet::shell {

std::string selftest_script(const std::string& report_path) {
  const std::string literal = Json(report_path).dump();
  return "window.__test && window.__test.selfReport && window.__test.selfReport(" + literal + ");";
}

void start_selftest_hook(bool selftest) {
  if (!selftest) return;
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    std::string path = utf8_lossy(g_get_tmp_dir());
    if (path.empty() || path.back() != '/') path += '/';
    path += "dbe-selftest.json";
    auto* script = new std::string(selftest_script(path));
    // The web view lives on the main thread: the script is handed over to it.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          const std::string label(app_config::kMainWindowLabel);
          if (MainWindow* w = find_window(label)) w->evaluate_script(*static_cast<std::string*>(p));
          return G_SOURCE_REMOVE;
        },
        script, [](gpointer p) { delete static_cast<std::string*>(p); });
  }).detach();
}

}  // namespace scrivlet::shell
