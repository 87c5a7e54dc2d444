// Build step: turns the page's build output into the C++ source of the
// embedded-asset table (shell/asset_table.h) and the window icon's pixels.
//
//   embed_assets <page-build-dir> <icon-32x32.png> <output.cpp>
//
// Only files that the page reaches from index.html are embedded: a file is
// reached when its name appears in a reached HTML, script or style file.
// Identical files share one compressed block. The output is rewritten only
// when its text changes, so an unchanged page build recompiles nothing.
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/asset_hash.h"
#include "shell/page_references.h"

namespace fs = std::filesystem;
using corvantis::shell::build_perfect_hash;
using corvantis::shell::is_text_asset;
using corvantis::shell::PageFile;
using corvantis::shell::referenced_files;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<PageFile> reached_files(const fs::path& dist) {
  std::vector<PageFile> all;
  if (fs::is_directory(dist)) {
    for (const auto& e : fs::recursive_directory_iterator(dist)) {
      if (!e.is_regular_file()) continue;
      all.push_back({fs::relative(e.path(), dist).generic_string(), read_file(e.path())});
    }
  }
  std::sort(all.begin(), all.end(), [](const PageFile& a, const PageFile& b) { return a.path < b.path; });
  std::vector<PageFile> out;
  for (std::size_t i : referenced_files(all)) out.push_back(std::move(all[i]));
  return out;
}

BrotliEncoderMode mode_for(std::string_view path) {
  if (path.ends_with(".woff2") || path.ends_with(".woff") || path.ends_with(".ttf")) {
    return BROTLI_MODE_FONT;
  }
  return is_text_asset(path) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
}

std::string compress(const std::string& raw, BrotliEncoderMode mode) {
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, raw.size(),
                             reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli could not compress a page file");
  }
  out.resize(size);
  return out;
}

void write_bytes(std::ostringstream& os, std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    os << "0x" << digits[b >> 4] << digits[b & 15] << ',';
    if (i % 24 == 23) os << '\n';
  }
}

// A C++ string literal; bytes outside printable ASCII as octal escapes.
std::string cpp_literal(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '?') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7f) {
      const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                            static_cast<char>('0' + (b & 7)), '\0'};
      out += octal;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The 32 x 32 icon as RGBA rows, whatever the PNG's own layout.
std::string icon_pixels(const fs::path& png) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file_at_scale(png.c_str(), 32, 32, FALSE, &error);
  if (!loaded) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot read the window icon " + png.string() + ": " + message);
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  std::string out;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < 32; ++y) out.append(reinterpret_cast<const char*>(pixels + y * stride), 32 * 4);
  g_object_unref(rgba);
  return out;
}

std::string generate(const fs::path& dist, const fs::path& icon) {
  const auto files = reached_files(dist);
  std::vector<std::string> blocks;           // compressed
  std::vector<std::size_t> raw_sizes;
  std::map<std::string, std::uint32_t> block_of;  // raw bytes -> block
  std::vector<std::string> paths;
  std::vector<std::uint32_t> path_block;
  for (const auto& f : files) {
    auto [it, fresh] = block_of.emplace(f.bytes, static_cast<std::uint32_t>(blocks.size()));
    if (fresh) {
      blocks.push_back(compress(f.bytes, mode_for(f.path)));
      raw_sizes.push_back(f.bytes.size());
    }
    paths.push_back("/" + f.path);
    path_block.push_back(it->second);
  }
  const auto phf = build_perfect_hash(paths);
  if (!phf) throw std::runtime_error("no perfect hash found for the page files");

  std::ostringstream os;
  os << "// Generated by tools/embed_assets.cpp from the page build; do not edit.\n"
     << "#include \"shell/asset_table.h\"\n\nnamespace corvantis::shell {\nnamespace {\n\n";
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    os << "alignas(16) const unsigned char kBlock" << b << "[] = {\n";
    write_bytes(os, blocks[b]);
    os << "};\n";
  }
  os << "\nconst AssetBlock kBlocks[] = {\n";
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    os << "  {kBlock" << b << ", " << blocks[b].size() << ", " << raw_sizes[b] << "},\n";
  }
  if (blocks.empty()) os << "  {nullptr, 0, 0},\n";
  os << "};\n\nconst AssetEntry kSlots[] = {\n";
  for (std::size_t slot : phf->slots) os << "  {" << cpp_literal(paths[slot]) << ", " << path_block[slot] << "},\n";
  if (paths.empty()) os << "  {\"\", 0},\n";
  os << "};\n\nconst Displacement kDisplacements[] = {\n";
  for (const auto& d : phf->displacements) os << "  {" << d.d1 << ", " << d.d2 << "},\n";
  os << "};\n\nconst unsigned char kWindowIcon[] = {\n";
  write_bytes(os, icon_pixels(icon));
  os << "};\n\n}  // namespace\n\n"
     << "const AssetTable& embedded_assets() {\n"
     << "  static const AssetTable table{" << phf->key << "ULL, kDisplacements, std::span(kSlots, "
     << paths.size() << "), std::span(kBlocks, " << blocks.size() << ")};\n"
     << "  return table;\n}\n\n"
     << "std::span<const unsigned char> embedded_window_icon() { return kWindowIcon; }\n\n"
     << "}  // namespace corvantis::shell\n";
  return os.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <page-build-dir> <icon-32x32.png> <output.cpp>\n", argv[0]);
    return 2;
  }
  try {
    const fs::path dist = argv[1];
    if (!fs::exists(dist / "index.html")) {
      std::fprintf(stderr, "embed_assets: %s has no index.html; build the page first\n", argv[1]);
      return 1;
    }
    const std::string text = generate(dist, argv[2]);
    const fs::path out = argv[3];
    if (!fs::exists(out) || read_file(out) != text) {
      const fs::path tmp = out.string() + ".tmp";
      std::ofstream(tmp, std::ios::binary) << text;
      fs::rename(tmp, out);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "embed_assets: %s\n", e.what());
    return 1;
  }
}
