/*
 * Lets WebDriver sessions drive the existing web view. The view travels as user data through two
 * signals: the context's session start, then that session's request for a view.
 */
#include "shell/automation.h"

#include <string>

#include "core/app/app_config.h"

namespace scrivlet::shell {
namespace {

// Answers with the view the window already shows instead of making a new one, so repeated requests
// get the same view.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  const std::string name(app_config::kProductName);
  webkit_application_info_set_name(info, name.c_str());
  webkit_application_info_set_version(info, 1, 0, 3);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

void enable_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace scrivlet::shell
