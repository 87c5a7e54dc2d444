/*
 * Serves files embedded in the build from an asset table. A lookup hashes the path with the
 * table's key: the hash's bucket picks a displacement, and asset_slot turns hash and displacement
 * into one slot. That slot's stored path must equal the request, so paths that are not stored are
 * rejected. The bytes are Brotli-decompressed from the entry's block, and the media type comes
 * from the file extension.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace corvantis::shell {

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  // Both vectors must be non-empty, since their sizes are used as moduli below.
  if (table.slots.empty() || table.displacements.empty()) return nullptr;
  const AssetHash h = hash_asset_path(path, table.key);
  const Displacement d = table.displacements[h.bucket % table.displacements.size()];
  const AssetEntry& entry = table.slots[asset_slot(h, d, table.slots.size())];
  // The hash always lands on some slot, so a path that is not stored would otherwise return
  // another file's entry.
  return entry.path == path ? &entry : nullptr;
}

corvantis::Result<std::string> asset_bytes(const AssetTable& table, const AssetEntry& entry) {
  if (entry.block >= table.blocks.size()) return corvantis::err("embedded asset " + std::string(entry.path) + " has no data");
  const AssetBlock& block = table.blocks[entry.block];
  // The buffer is sized to the recorded raw size, so the decoder can never write past it.
  std::string out(block.raw_size, '\0');
  std::size_t size = out.size();
  const auto status = BrotliDecoderDecompress(block.size, block.data, &size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  // A successful decode that yields fewer bytes than raw_size also counts as damage.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != block.raw_size) {
    return corvantis::err("embedded asset " + std::string(entry.path) + " is damaged");
  }
  return out;
}

corvantis::Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path;
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Both ends are trimmed, so "/docs/" becomes "/docs" and tries "/docs", "/docs.html",
  // "/docs/index.html", "/index.html". An empty path, "/" or "//" becomes "/index.html".
  const std::string base = "/" + std::string(path.empty() ? "index.html" : path);
  const AssetEntry* entry = nullptr;
  for (const std::string& candidate : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if ((entry = find_asset(table, candidate))) break;
  }
  if (!entry) return corvantis::err("the page is not embedded in this build");
  auto bytes = asset_bytes(table, *entry);
  if (!bytes) return corvantis::err(bytes.error());
  // The served path is a view of the table's entry path, not of the request.
  return ServedAsset{entry->path, std::move(bytes).value(), media_type_for(entry->path)};
}

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // Only a dot after the last slash counts, so "/a.b/readme" has no extension and gets
  // application/octet-stream.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const auto ext = path.substr(dot);
    for (const auto& [suffix, type] : kTypes) {
      if (ext.size() == suffix.size() &&
          std::equal(ext.begin(), ext.end(), suffix.begin(),
                     [](char a, char b) { return (a | 0x20) == b; })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

}  // namespace corvantis::shell
