// Serving the embedded page: a request path gives one file's bytes and media
// type. Routes of the page that name no file fall back to index.html, so the
// page's router sees every deep link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_table.h"
#include "skills/result.h"

namespace corvantis::shell {

// The entry stored under `path` (leading "/"), or null.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The decompressed bytes of one entry.
corvantis::Result<std::string> asset_bytes(const AssetTable& table, const AssetEntry& entry);

struct ServedAsset {
  std::string_view path;  // the entry served
  std::string bytes;
  std::string_view media_type;
};

// Request path -> file: one trailing "/" removed; then the path, the path with
// ".html", the path with "/index.html", and finally "index.html". An error
// only when not even index.html is embedded or a block is damaged.
corvantis::Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

// By file extension; module scripts need a JavaScript type to run.
std::string_view media_type_for(std::string_view path);

}  // namespace corvantis::shell
