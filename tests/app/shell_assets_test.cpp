// The embedded page: perfect-hash lookup, the fallback rules for routes,
// shared blocks, media types, and the table the build generated.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "shell/page_references.h"

namespace corvantis::shell {
namespace {

// A table built the way the generator builds one: files -> brotli blocks,
// identical contents sharing a block, slots placed by the perfect hash.
class FixtureTable {
 public:
  // Builds one brotli block per distinct content, not per file. block_of maps raw content to its
  // block index, so with kPage's seven files, where two hold "JPEGDATA", the result is six blocks,
  // and both picture paths point at the same one.
  explicit FixtureTable(const std::map<std::string, std::string>& files) {
    std::map<std::string, std::uint32_t> block_of;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> path_block;
    for (const auto& [path, raw] : files) {
      // The proposed index is data_.size() before the push, which is the index the new block will
      // get. For a repeated content, emplace inserts nothing, fresh is false, and it->second is
      // the earlier block.
      auto [it, fresh] = block_of.emplace(raw, static_cast<std::uint32_t>(data_.size()));
      if (fresh) {
        // The buffer is sized to brotli's worst-case bound plus slack. `size` goes in as the
        // capacity and comes back as the bytes written, and the resize then trims the buffer to
        // that length.
        std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
        std::size_t size = out.size();
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                              reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data()));
        out.resize(size);
        data_.push_back(std::move(out));
        raw_sizes_.push_back(raw.size());
      }
      // paths and path_block stay parallel: entry i of each describes the same file, in the map's
      // sorted path order.
      paths.push_back(path);
      path_block.push_back(it->second);
    }
    // phf->slots gives, for each hash slot in turn, the index into paths of the file placed there.
    auto phf = build_perfect_hash(paths);
    EXPECT_TRUE(phf.has_value());
    // Block pointers are taken only after data_ is complete, and std::deque keeps its elements in
    // place as it grows.
    for (std::size_t b = 0; b < data_.size(); ++b) {
      blocks_.push_back({reinterpret_cast<const unsigned char*>(data_[b].data()), data_[b].size(), raw_sizes_[b]});
    }
    names_.assign(paths.begin(), paths.end());
    // Each slot pairs the path that hashes there, taken from the member names_ rather than the
    // local vector, with that path's block index.
    for (std::size_t slot : phf->slots) slots_.push_back({names_[slot], path_block[slot]});
    displacements_ = phf->displacements;
    // The table is assembled from the fixture's own members, and copying is deleted, so the table
    // stays with the storage it was built from.
    table_ = {phf->key, displacements_, slots_, blocks_};
  }
  FixtureTable(const FixtureTable&) = delete;
  const AssetTable& table() const { return table_; }
  // Mutable access lets a test tamper with a block after the table is built.
  std::vector<AssetBlock>& blocks() { return blocks_; }

 private:
  std::deque<std::string> data_;
  std::vector<std::size_t> raw_sizes_;
  std::deque<std::string> names_;
  std::vector<AssetBlock> blocks_;
  std::vector<AssetEntry> slots_;
  std::vector<Displacement> displacements_;
  AssetTable table_;
};

// The two "JPEGDATA" entries exercise block sharing, and /index.html is the fallback that
// unmatched routes resolve to.
const std::map<std::string, std::string> kPage = {
    {"/index.html", "<!doctype html><title>page</title>"},
    {"/about.html", "<p>about</p>"},
    {"/docs/index.html", "<p>docs</p>"},
    {"/assets/app-x1.js", "export const x = 1;"},
    {"/assets/app-x1.css", "body{}"},
    {"/picture.jpg", "JPEGDATA"},
    {"/assets/picture-h4.jpg", "JPEGDATA"},
};

// The rules, in order: an empty request or "/" gives /index.html. An extensionless route tries
// ".html", then "/index.html" beneath it. A trailing slash on a file is dropped. Anything
// unmatched, including encoded slashes, missing assets and wrong letter case, falls back to
// /index.html. The bytes are compared too, so decompression is checked as well.
TEST(ShellAssets, ServesEachRequestPathByTheFallbackRules) {
  FixtureTable fixture(kPage);
  struct Case {
    const char* request;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about", "/about.html"},
      {"/about.html", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/app-x1.js", "/assets/app-x1.js"},
      {"/assets/app-x1.js/", "/assets/app-x1.js"},
      {"/discover", "/index.html"},
      {"/skills/%2Fhome%2Fa%2FSKILL.md", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/ASSETS/APP-X1.JS", "/index.html"},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(fixture.table(), c.request);
    ASSERT_TRUE(served.ok()) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
    EXPECT_EQ(served->bytes, kPage.at(c.served)) << c.request;
  }
}

TEST(ShellAssets, IdenticalFilesShareOneBlock) {
  FixtureTable fixture(kPage);
  // Seven files with six distinct contents give six blocks.
  EXPECT_EQ(fixture.table().blocks.size(), kPage.size() - 1);
  const auto* a = find_asset(fixture.table(), "/picture.jpg");
  const auto* b = find_asset(fixture.table(), "/assets/picture-h4.jpg");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->block, b->block);
  EXPECT_EQ(serve_asset(fixture.table(), "/assets/picture-h4.jpg")->bytes, "JPEGDATA");
}

// Any text lands in some slot of a perfect hash, so these near misses come back null only if the
// stored path is compared. The misses are the next number, a cut extension, a missing leading
// slash and the empty text.
TEST(ShellAssets, FindsEveryPathOfALargeTableAndNothingElse) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < 600; ++i) files["/assets/chunk-" + std::to_string(i) + ".js"] = std::to_string(i);
  FixtureTable fixture(files);
  for (const auto& [path, raw] : files) {
    const auto* entry = find_asset(fixture.table(), path);
    ASSERT_NE(entry, nullptr) << path;
    EXPECT_EQ(entry->path, path);
  }
  for (const char* absent : {"/assets/chunk-600.js", "/assets/chunk-1.j", "assets/chunk-1.js", ""}) {
    EXPECT_EQ(find_asset(fixture.table(), absent), nullptr) << absent;
  }
}

TEST(ShellAssets, AnEmptyTableServesNothing) {
  FixtureTable fixture(std::map<std::string, std::string>{});
  EXPECT_EQ(find_asset(fixture.table(), "/index.html"), nullptr);
  // With no /index.html there is no fallback, so even "/" fails.
  EXPECT_FALSE(serve_asset(fixture.table(), "/").ok());
}

TEST(ShellAssets, ReportsADamagedBlockInsteadOfServingIt) {
  FixtureTable fixture(std::map<std::string, std::string>{{"/index.html", "<p>hello, page</p>"}});
  auto& block = fixture.blocks()[0];
  block.raw_size += 1;  // the stored size no longer matches the data
  // The decompressed length now disagrees with raw_size, so serving fails with an error that names
  // the path.
  auto served = serve_asset(fixture.table(), "/");
  ASSERT_FALSE(served.ok());
  EXPECT_EQ(served.error(), "embedded asset /index.html is damaged");
}

// Extensions match without regard to case, ".mjs" counts as JavaScript, and a dot in a folder name
// is not an extension.
TEST(ShellAssets, GivesMediaTypesByExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-BlQ2.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},
      {"/assets/index.css", "text/css"},
      {"/corvantis-app-icon.jpg", "image/jpeg"},
      {"/x.JPG", "image/jpeg"},
      {"/icon.svg", "image/svg+xml"},
      {"/assets/geist-latin.woff2", "font/woff2"},
      {"/data.json", "application/json"},
      {"/noextension", "application/octet-stream"},
      {"/dir.d/noextension", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_for(c.path), c.type) << c.path;
}

// Reachability starts at index.html and follows names found in text files: src and href
// attributes, a relative dynamic import resolved against assets/, a quoted file name, and new URL.
// The font is not scanned, so stray.txt stays out. "old-chunk-B2.jsx" does not reach
// old-chunk-B2.js, because the whole name must match.
TEST(ShellAssets, EmbedsOnlyTheFilesThePageReaches) {
  const std::vector<PageFile> build = {
      {"index.html", R"(<script type="module" src="/assets/index-A1.js"></script><link href="/picture.jpg">)"},
      {"assets/index-A1.js", R"(import("./chunk-B2.js"); const css = "index-A1.css"; // old-chunk-B2.jsx)"},
      {"assets/chunk-B2.js", R"(new URL("font-C3.woff2", import.meta.url))"},
      {"assets/font-C3.woff2", "binary mentioning stray.txt"},  // not text: not followed
      {"assets/index-A1.css", "body{}"},
      {"picture.jpg", "JPEG"},
      {"stray.txt", "nobody links here"},
      {"assets/old-chunk-B2.js", "left over from an earlier build"},
      {"robots.txt", "unreferenced"},
  };
  std::vector<std::string> reached;
  for (std::size_t i : referenced_files(build)) reached.push_back(build[i].path);
  EXPECT_EQ(reached, (std::vector<std::string>{"index.html", "assets/index-A1.js", "assets/chunk-B2.js",
                                               "assets/font-C3.woff2", "assets/index-A1.css", "picture.jpg"}));
  // Without an index.html nothing is reached.
  EXPECT_TRUE(referenced_files({{"page.html", "x"}}).empty());
}

TEST(ShellAssets, TheGeneratedTableHoldsThePageBuild) {
  const AssetTable& table = embedded_assets();
  ASSERT_NE(find_asset(table, "/index.html"), nullptr);
  for (const auto& entry : table.slots) {
    // Pointer equality shows that each path finds its own slot, not merely an entry with the same
    // name.
    EXPECT_EQ(find_asset(table, entry.path), &entry) << entry.path;
    auto bytes = asset_bytes(table, entry);
    ASSERT_TRUE(bytes.ok()) << entry.path;
    EXPECT_EQ(bytes->size(), table.blocks[entry.block].raw_size);
  }
  auto index = serve_asset(table, "/hygiene");
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(index->path, "/index.html");
  EXPECT_NE(index->bytes.find("<div id=\"root\">"), std::string::npos);
  // 32 × 32 pixels at four bytes each is 4096 bytes.
  EXPECT_EQ(embedded_window_icon().size(), 32u * 32u * 4u);
}

}  // namespace
}  // namespace corvantis::shell
