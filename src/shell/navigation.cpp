/*
 * Guards the view's navigation. Each navigation or new-window request's URI is judged: the
 * application's own pages load in place, and http(s) links go to the system's default handler when
 * the opener scope allows. Everything else is ignored.
 */
#include "shell/navigation.h"

#include <string>

#include "shell/grants.h"
#include "shell/uri_scheme.h"

namespace corvantis::shell {

NavigationVerdict judge_navigation(std::string_view uri, WebKitPolicyDecisionType type) {
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // App pages may load in the view but never in a new window.
  if (is_app_uri(uri)) return new_window ? NavigationVerdict::Refuse : NavigationVerdict::Load;
  const std::string lower = [&] {
    std::string s(uri.substr(0, 8));
    for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
    return s;
  }();
  // Web links never load in the view, whether they come as a navigation or as a new window.
  if (lower.starts_with("http://") || lower.starts_with("https://")) return NavigationVerdict::HandToOpener;
  // Inner frames of the page's own documents.
  if (!new_window && (uri == "about:blank" || uri == "about:srcdoc")) return NavigationVerdict::Load;
  return NavigationVerdict::Refuse;
}

void guard_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     // Other decision types, such as responses, return FALSE and keep WebKit's
                     // default handling.
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                       return FALSE;
                     }
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     // A request without a URI is judged as an empty text.
                     switch (judge_navigation(uri ? uri : "", type)) {
                       case NavigationVerdict::Load:
                         webkit_policy_decision_use(decision);
                         break;
                       case NavigationVerdict::HandToOpener:
                         // Links outside the opener scope are dropped silently. In both cases the
                         // view itself does not navigate.
                         if (url_in_opener_scope(uri)) {
                           g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
                         }
                         webkit_policy_decision_ignore(decision);
                         break;
                       case NavigationVerdict::Refuse:
                         webkit_policy_decision_ignore(decision);
                         break;
                     }
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace corvantis::shell
