#include "shell/interface_language.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstring>
#include <optional>
#include <string>

namespace scrivlet::shell {
namespace {

constexpr const char* kInterfaceLanguage = "zh_CN";

// The user's LANGUAGE before the shell replaced it; nullopt when there was none.
std::optional<std::string>& user_language() {
  static std::optional<std::string> language;
  return language;
}

bool is_plain_c(const char* locale) {
  return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

}  // namespace

void use_interface_language() {
  const char* own = g_getenv("LANGUAGE");
  if (own != nullptr) user_language() = std::string(own);
  g_setenv("LANGUAGE", kInterfaceLanguage, TRUE);
  // What GTK's initialisation would do, then one change: catalogues ignore LANGUAGE under the
  // plain "C" message locale, so messages use its UTF-8 form, which reads them.
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  if (is_plain_c(std::setlocale(LC_MESSAGES, nullptr))) std::setlocale(LC_MESSAGES, "C.UTF-8");
}

void give_user_language(GAppLaunchContext* context) {
  if (context == nullptr) return;
  if (user_language()) {
    g_app_launch_context_setenv(context, "LANGUAGE", user_language()->c_str());
  } else {
    g_app_launch_context_unsetenv(context, "LANGUAGE");
  }
}

GStrvPtr user_environment() {
  gchar** env = g_get_environ();
  if (user_language()) {
    env = g_environ_setenv(env, "LANGUAGE", user_language()->c_str(), TRUE);
  } else {
    env = g_environ_unsetenv(env, "LANGUAGE");
  }
  return GStrvPtr(env);
}

}  // namespace scrivlet::shell
