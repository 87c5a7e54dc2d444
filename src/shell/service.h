// A shell service: the operations the page reaches as "shell:<service>.<op>".
// The shell checks the page's grants before a service sees a call; a service
// only answers the operations it has. The operations and their arguments:
//   opener.open_url {url}; opener.reveal {paths: [..]} or {path};
//   opener.open_path {path} (inside the skill roots only);
//   dialog.open {directory?, multiple?, title?, defaultPath?, filters?: [{name, extensions}]}
//     -> path, [paths] with multiple, or null when cancelled;
//   dialog.save {title?, defaultPath?, filters?} -> path or null;
//   dialog.message {message, title?, kind?: "info"|"warning"|"error"} -> null once dismissed;
//   event.listen {event} -> id; event.unlisten {event, id};
//   window.close, minimize, toggle_maximize, start_dragging, title, is_maximized,
//   is_minimized, is_focused, inner_size, scale_factor; webview.label, webview.url;
//   app.name, app.version, app.identifier; path.app_config_dir, app_cache_dir, home_dir.
#pragma once

#include <memory>
#include <string_view>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/command.h"
#include "skills/app_handle.h"

namespace corvantis::shell {

// What a service may reach of the window that called it (main thread only).
struct WindowHost {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<const corvantis::AppHandle> app;
  // The last primary press inside the web view, for starting a window move.
  struct Press {
    int button = 1;
    int root_x = 0, root_y = 0;
    guint32 time = GDK_CURRENT_TIME;
  } last_press;
};

struct ServiceCall {
  std::string_view operation;  // "reveal" of "shell:opener.reveal"
  const nlohmann::json& args;  // an object; {} when the page sent none
  WindowHost& host;
  Reply reply;                 // exactly once, now or later
};

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;  // "opener" of "shell:opener.reveal"
  // False (reply untouched) when the service has no such operation.
  virtual bool call(ServiceCall call) = 0;
};

// Argument helpers with the services' own refusal texts.
corvantis::Result<std::string> text_arg(const nlohmann::json& args, std::string_view key);
bool flag_arg(const nlohmann::json& args, std::string_view key);

// The shell's core services (application, paths, events, window, web view);
// always present.
std::unique_ptr<Service> make_app_service();
std::unique_ptr<Service> make_path_service();
std::unique_ptr<Service> make_event_service();
std::unique_ptr<Service> make_window_service();
std::unique_ptr<Service> make_webview_service();

// Registered by the start-up.
std::unique_ptr<Service> make_opener_service();
std::unique_ptr<Service> make_dialog_service();

}  // namespace corvantis::shell
