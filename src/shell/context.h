// The compiled-in application context: identity, the main window, icons,
// grants and the embedded page, built once at start-up and never read from
// files or the environment.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "config/app_config.h"
#include "shell/asset_table.h"

namespace corvantis::shell {

struct AppContext {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  config::WindowConfig window;
  std::array<std::string_view, 5> icons;   // packaging only; not read at run time
  std::span<const unsigned char> window_icon;  // 32 x 32 RGBA
  const AssetTable* assets;
};

AppContext build_context(const AssetTable& assets);

}  // namespace corvantis::shell
