// The application's compiled-in configuration: identity, the one window and
// the page's grants for the shell's own services. Nothing here is read at run
// time; changing it means rebuilding.
#pragma once

#include <array>
#include <string_view>

namespace corvantis::config {

inline constexpr std::string_view kProductName = "corvantis";
inline constexpr std::string_view kVersion = "0.1.14";
inline constexpr std::string_view kIdentifier = "com.corvantis.app";

struct WindowConfig {
  std::string_view label;
  std::string_view start_page;
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool maximized, decorated, resizable, centred;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .start_page = "index.html",
    .title = "Corvantis",
    .width = 1440,
    .height = 900,
    .min_width = 900,
    .min_height = 600,
    .maximized = true,
    .decorated = true,
    .resizable = true,
    .centred = false,
};

// Shell operations the page of window "main" may call, by full command name.
// Any other "shell:" name is refused. The sixteen commands need no grant.
inline constexpr std::array kGrantedServices = {
    // core: application, paths, events, window and web-view queries
    "shell:app.name", "shell:app.version", "shell:app.identifier",
    "shell:path.app_config_dir", "shell:path.app_cache_dir", "shell:path.home_dir",
    "shell:event.listen", "shell:event.unlisten",
    "shell:window.title", "shell:window.is_maximized", "shell:window.is_minimized",
    "shell:window.is_focused", "shell:window.inner_size", "shell:window.scale_factor",
    "shell:webview.label", "shell:webview.url",
    // native dialogs: message box, open (files or folders), save
    "shell:dialog.message", "shell:dialog.open", "shell:dialog.save",
    // opener: URLs within kOpenerUrlScope, reveal in the file manager, and open
    // a path with its default application (only inside the authorised roots)
    "shell:opener.open_url", "shell:opener.reveal", "shell:opener.open_path",
    // window operations beyond the queries
    "shell:window.close", "shell:window.minimize", "shell:window.toggle_maximize",
    "shell:window.start_dragging",
};

// URL prefixes the opener may hand to the desktop.
inline constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:", "tel:", "http://", "https://"};

}  // namespace corvantis::config
