// The shell's side of corvantis::AppHandle: events go to the page of the main
// window (from any thread, delivered on the GUI loop, only while the window
// shows the application's own page); folders follow XDG and the identifier.
#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "skills/app_handle.h"

namespace corvantis::shell {

class ShellAppHandle : public corvantis::AppHandle {
 public:
  ShellAppHandle();
  void emit(std::string_view event, const nlohmann::json& payload) const override;
  corvantis::Result<std::filesystem::path> config_dir() const override;
  corvantis::Result<std::filesystem::path> cache_dir() const override;

  // Main thread: the view that receives events from now on.
  void attach(WebKitWebView* view);

 private:
  struct Target {
    WebKitWebView* view = nullptr;  // main thread only
  };
  std::shared_ptr<Target> target_;
};

}  // namespace corvantis::shell
