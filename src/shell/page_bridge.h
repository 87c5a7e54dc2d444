// The script the shell injects at document start into the top frame of its
// own pages: the frozen `window.__CORVANTIS_IPC__` (invoke, listen), the
// event delivery hook, window drag regions and the link-press rule.
#pragma once

#include <string_view>

namespace corvantis::shell {

// Name of the script-message handler the bridge posts to.
inline constexpr std::string_view kMessageHandler = "corvantis";
// Global function through which the shell delivers {name, payload}.
inline constexpr std::string_view kEventHook = "__CORVANTIS_EVENT__";

std::string_view page_bridge_script();

}  // namespace corvantis::shell
