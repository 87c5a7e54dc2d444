// The embedded page: every file of the page build that the page references,
// brotli-compressed, placed by the perfect hash of asset_hash.h. Identical
// files share one block. The build generates the one instance of this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/asset_hash.h"

namespace corvantis::shell {

struct AssetBlock {
  const unsigned char* data;
  std::size_t size;      // compressed
  std::size_t raw_size;  // after decompression
};

struct AssetEntry {
  std::string_view path;  // with a leading "/", e.g. "/index.html"
  std::uint32_t block;
};

struct AssetTable {
  std::uint64_t key = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> slots;  // slot order
  std::span<const AssetBlock> blocks;
};

// Generated at build time from the page build output.
const AssetTable& embedded_assets();
// The window icon: 32 x 32 pixels, RGBA, row by row (4,096 bytes).
std::span<const unsigned char> embedded_window_icon();

}  // namespace corvantis::shell
