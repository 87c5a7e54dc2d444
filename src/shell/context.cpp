/*
 * Assembles the context from compiled-in config constants, a fixed icon list and the embedded
 * window icon.
 */
#include "shell/context.h"

namespace corvantis::shell {

// Only a pointer to `assets` is kept, so the table must outlive the returned context.
AppContext build_context(const AssetTable& assets) {
  return AppContext{
      .product_name = config::kProductName,
      .version = config::kVersion,
      .identifier = config::kIdentifier,
      .window = config::kMainWindow,
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"},
      .window_icon = embedded_window_icon(),
      .assets = &assets,
  };
}

}  // namespace corvantis::shell
