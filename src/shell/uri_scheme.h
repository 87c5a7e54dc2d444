// The application's own URL scheme: app://localhost/<path> serves the
// embedded page. Registered secure and CORS-enabled, so module scripts and
// fonts load as from any https origin.
#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

#include "shell/asset_table.h"

namespace corvantis::shell {

inline constexpr std::string_view kScheme = "app";
inline constexpr std::string_view kOrigin = "app://localhost";

void register_app_scheme(WebKitWebContext* context, const AssetTable& assets);

// True when `uri` belongs to the application's own scheme.
bool is_app_uri(std::string_view uri);

}  // namespace corvantis::shell
