/*
 * Implements AppHandle for the shell: emit builds a script calling the page's event hook and posts
 * it to the main loop, where it runs only while an attached view shows the application's own page;
 * config_dir and cache_dir defer to the XDG helpers.
 */
#include "shell/app_handle.h"

#include "shell/ipc.h"
#include "shell/main_thread.h"
#include "shell/page_bridge.h"
#include "shell/uri_scheme.h"

namespace corvantis::shell {

// Target is shared so each posted closure keeps it alive even after this handle is gone.
ShellAppHandle::ShellAppHandle() : target_(std::make_shared<Target>()) {}

void ShellAppHandle::attach(WebKitWebView* view) { target_->view = view; }

void ShellAppHandle::emit(std::string_view event, const nlohmann::json& payload) const {
  // JSON text is a valid script expression, so the event travels as literals.
  std::string script = "window." + std::string(kEventHook) + "&&window." + std::string(kEventHook) + "(" +
                       to_json_text(nlohmann::json(event)) + "," + to_json_text(payload) + ");";
  // The hook is tested before the call, so events sent before the page installs it are dropped.
  post_to_main([target = target_, script = std::move(script)] {
    WebKitWebView* view = target->view;
    if (!view) return;
    const char* uri = webkit_web_view_get_uri(view);
    // A view with no URI or showing another page gets no event.
    if (!uri || !is_app_uri(uri)) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

corvantis::Result<std::filesystem::path> ShellAppHandle::config_dir() const { return corvantis::xdg_config_dir(); }
corvantis::Result<std::filesystem::path> ShellAppHandle::cache_dir() const { return corvantis::xdg_cache_dir(); }

}  // namespace corvantis::shell
