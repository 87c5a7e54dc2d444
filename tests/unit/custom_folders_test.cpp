/*
 * Tests reading and saving the list of custom skill folders, kept as JSON under the fake app's
 * config folder in a temporary home. The fixture points a FakeApp at that home and writes the file
 * directly, so reads can be checked against hand-written text and saves against the exact bytes
 * left on disk. A successful save is expected to emit one skills-changed event. A failed save
 * emits none and leaves the folder as it was. authorized_roots is checked to append the stored
 * folders after the built-in roots.
 */
#include "skills/custom_folders.h"

#include <gtest/gtest.h>

#include "support/fake_app.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

struct CustomFoldersTest : ::testing::Test {
  testing::TempHome home;
  testing::FakeApp app{home.path()};
  // Must match the path that get_custom_folders and set_custom_folders use, because the tests read
  // and write it directly.
  fs::path file() const { return home.path() / ".config" / "com.corvantis.app" / "custom_folders.json"; }
  void write_file(const std::string& text) const {
    home.write(".config/com.corvantis.app/custom_folders.json", text);
  }
};

TEST_F(CustomFoldersTest, ReadsAllThreeEntryFormsInOrder) {
  // Entries may be a bare path string, an object with a path and an optional name, or a
  // two-element array of path and name; white space around the JSON is accepted.
  write_file(R"( [ "/a", {"path": "/b", "name": "B"}, {"path": "/c"}, ["/d", "D"] ] )");
  std::vector<CustomFolder> expected = {{"/a", std::nullopt}, {"/b", "B"}, {"/c", std::nullopt}, {"/d", "D"}};
  EXPECT_EQ(get_custom_folders(app), expected);
}

TEST_F(CustomFoldersTest, ReadsAMalformedFileAsEmptyAndLeavesItUntouched) {
  // Any one bad entry makes the whole list empty, not just that entry. Bad entries include: no
  // string path, a non-string name, a duplicate key, trailing text, a top-level object, invalid
  // UTF-8, an embedded NUL, and an empty file. Comparing the file text afterwards shows that
  // reading never rewrites it.
  const char* malformed[] = {
      R"([{"name": "x"}])",
      R"([1])",
      R"([{"path": "/a", "name": 2}])",
      R"([{"path": "/a", "path": "/b"}])",
      R"(["/a"] trailing)",
      R"({"path": "/a"})",
      "[\"/a\xFF\"]",
      R"([{"path": "/a\u0000"}])",
      "",
  };
  for (const char* text : malformed) {
    write_file(text);
    EXPECT_TRUE(get_custom_folders(app).empty()) << text;
    EXPECT_EQ(testing::file_text(file()), text);
  }
}

TEST_F(CustomFoldersTest, IsEmptyWithoutAFileOrAConfigFolder) {
  EXPECT_TRUE(get_custom_folders(app).empty());
  write_file(R"(["/a"])");
  // With config_available false the fake app reports no config folder, so even a valid file is not
  // read.
  app.config_available = false;
  EXPECT_TRUE(get_custom_folders(app).empty());
}

TEST_F(CustomFoldersTest, SavesPrettyTextWithNullNamesAndSignalsTheChange) {
  // Duplicates are kept as given. Absent names are written as null with two-space indentation, so
  // reading back yields the same vector; an empty list is written compactly as [].
  std::vector<CustomFolder> folders = {{"/a", std::nullopt}, {"/b \xC3\xA9", "B"}, {"/a", std::nullopt}};
  ASSERT_TRUE(set_custom_folders(app, folders).ok());
  EXPECT_EQ(testing::file_text(file()),
            "[\n  {\n    \"path\": \"/a\",\n    \"name\": null\n  },\n  {\n    \"path\": \"/b \xC3\xA9\",\n"
            "    \"name\": \"B\"\n  },\n  {\n    \"path\": \"/a\",\n    \"name\": null\n  }\n]");
  EXPECT_EQ(get_custom_folders(app), folders);
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].name, "skills-changed");
  EXPECT_TRUE(app.events()[0].payload.is_null());
  ASSERT_TRUE(set_custom_folders(app, {}).ok());
  EXPECT_EQ(testing::file_text(file()), "[]");
}

TEST_F(CustomFoldersTest, FailedSavesChangeNothingAndSignalNothing) {
  app.config_available = false;
  EXPECT_EQ(set_custom_folders(app, {{"/a", std::nullopt}}).error(),
            "config dir unavailable: no config folder in this test");
  app.config_available = true;
  // A file inside a folder named custom_folders.json makes the final rename fail. Finding only
  // that blocker in the folder afterwards shows that no temporary file is left behind.
  home.write(".config/com.corvantis.app/custom_folders.json/blocker", "");
  auto saved = set_custom_folders(app, {{"/a", std::nullopt}});
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().starts_with("rename failed: ")) << saved.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(app.events().empty());
}

TEST_F(CustomFoldersTest, ReportsAConfigFolderThatCannotBeCreated) {
  // A plain file at .config stops the config folder from being created, which gives its own error
  // prefix.
  home.write(".config", "a file where the folder should be");
  auto saved = set_custom_folders(app, {});
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().starts_with("create config dir failed: ")) << saved.error();
}

TEST_F(CustomFoldersTest, AuthorizedRootsAreTheBuiltInRootsThenTheFoldersUnchanged) {
  // Stored paths come back verbatim after nine built-in roots: relative paths, unnormalized paths
  // and duplicates are not changed. With HOME unset, the built-in roots are dropped and only the
  // three stored paths remain.
  write_file(R"(["rel", "/x/../y", "rel"])");
  auto roots = authorized_roots(app);
  ASSERT_EQ(roots.size(), 12u);
  EXPECT_EQ(roots[0], home.path() / ".agents/skills");
  EXPECT_EQ(std::vector<fs::path>(roots.begin() + 9, roots.end()),
            (std::vector<fs::path>{"rel", "/x/../y", "rel"}));
  ::unsetenv("HOME");
  EXPECT_EQ(authorized_roots(app).size(), 3u);
}

}  // namespace
}  // namespace corvantis
