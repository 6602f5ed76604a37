#include "navigation_policy.hpp"

#include <string>

#include "lib/page_origin.hpp"
#include "lib/permissions.hpp"

namespace tickwell::shell {
namespace {

const gchar* requested_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri != nullptr ? uri : "";
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Every frame, not only the main one: the bridge can't tell frames
      // apart, so no frame may show another origin's content.
      if (navigation_allowed(requested_uri(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      const std::string uri = requested_uri(decision);
      // The program has one window; a failed launch is not reported.
      if (new_window_target_allowed(uri)) (void)static_cast<ShellServices*>(data)->open_address(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;  // responses: WebKit's own handling
  }
}

}  // namespace

void enforce_navigation_policy(WebKitWebView* view, ShellServices& services) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &services);
}

}  // namespace tickwell::shell
