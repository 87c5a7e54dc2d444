// The narrow handle through which the skill library and the catalog reach
// the application shell: emit an event to the page, and the per-user
// configuration and cache folders. Nothing here includes GTK, so the library
// and its tests build and run without a display.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "skills/result.h"

namespace corvantis {

inline constexpr std::string_view kAppIdentifier = "com.corvantis.app";

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends {event, payload} to every listener of the page. Callable from any
  // thread; the shell marshals delivery onto its main loop.
  virtual void emit(std::string_view event, const nlohmann::json& payload) const = 0;

  // The application's own folders; they need not exist yet.
  virtual Result<std::filesystem::path> config_dir() const = 0;
  virtual Result<std::filesystem::path> cache_dir() const = 0;
};

// $XDG_CONFIG_HOME (else $HOME/.config) joined with the identifier. Read from
// the environment at every call; relative XDG values are ignored, as the XDG
// base-directory rules ask.
Result<std::filesystem::path> xdg_config_dir();
// $XDG_CACHE_HOME (else $HOME/.cache) joined with the identifier.
Result<std::filesystem::path> xdg_cache_dir();

}  // namespace corvantis
