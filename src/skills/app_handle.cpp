/*
 * Resolves the application's configuration and cache folders. An absolute XDG variable gives
 * `<variable>/<identifier>`; otherwise the result is `$HOME/.config` or `$HOME/.cache` followed by
 * the identifier. An error is returned when HOME is unset or empty.
 */
#include "skills/app_handle.h"

#include <cstdlib>

namespace corvantis {
namespace {

Result<std::filesystem::path> xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value && value[0] == '/') {
    return std::filesystem::path(value) / kAppIdentifier;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return err("HOME is not set");
  return std::filesystem::path(home) / fallback / kAppIdentifier;
}

}  // namespace

Result<std::filesystem::path> xdg_config_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
Result<std::filesystem::path> xdg_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

}  // namespace corvantis
