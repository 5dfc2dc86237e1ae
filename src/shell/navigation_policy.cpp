/*
 * Two signal handlers on the web view hold it to its page: one rules on each policy decision, the
 * other refuses to supply a view for a new window.
 */
#include "shell/navigation_policy.h"

#include "core/protocol/page_address.h"

namespace scrivlet::shell {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // TRUE means the decision was settled here; FALSE passes it on to WebKit's default handling, as
  // for response decisions.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && page_navigation_allowed(uri)) return FALSE;  // the default: go ahead
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A null answer means that no new view is created, so the request ends there.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void keep_on_page_protocol(WebKitWebView* view) {
  // Both live as long as the view: they are never disconnected.
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(&on_create), nullptr);
}

}  // namespace scrivlet::shell
