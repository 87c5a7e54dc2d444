// Where the web view may go. The application's own scheme loads in place;
// http and https go to the desktop's browser through the opener, so a link
// never replaces the application's page with a remote one (which would then
// be able to call the commands); every other scheme is refused. Requests for
// new windows follow the same rule and never open a second window.
#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

namespace corvantis::shell {

enum class NavigationVerdict { Load, HandToOpener, Refuse };

NavigationVerdict judge_navigation(std::string_view uri, WebKitPolicyDecisionType type);

// Connects the policy to `view`.
void guard_navigation(WebKitWebView* view);

}  // namespace corvantis::shell
