/*
 * Checks how skill_from_file turns one Markdown file into a skill record. Front matter between
 * hyphen lines is read line by line into name, description and version, and the name otherwise
 * falls back to the parent folder. Id, size and time come from the canonical target, while path
 * stays as given. Also pins mtime_ms, which gives zero for pre-epoch and missing files, and is_md,
 * which accepts .md and .mdc in any case only on regular files or links to them. Each test writes
 * under its own TempHome.
 */
#include "skills/skill_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// One row of the front-matter table: the file text and the three fields it should yield.
// Description and version default to empty, which is what a file without those keys gives.
struct FrontMatterCase {
  const char* why;
  std::string content;
  std::string name, description = "", version = "";
};

TEST(SkillFromFile, ReadsTheFrontMatterLineByLine) {
  // Every row writes root/my-skill/SKILL.md, so whenever no usable name key is read the name falls
  // back to my-skill. The rows show several rules. Keys match exactly and case-sensitively. A
  // colon splits only at its first occurrence. A later non-empty line overrides an earlier one,
  // and nothing after the closing hyphen line counts. Double quotes are stripped before
  // apostrophes, so "'x'" gives x while '"x"' keeps its double quotes.
  const FrontMatterCase cases[] = {
      {"empty file", "", "my-skill"},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF---\nname: x\n---\n", "x"},
      {"empty value is ignored", "---\nname:\n---\n", "my-skill"},
      {"value of quotes only", "---\nname:   \"\"   \n---\n", "my-skill"},
      {"apostrophes inside quotes emptied", "---\nname: \"''\"\n---\n", "my-skill"},
      {"apostrophes", "---\nname: 'x'\n---\n", "x"},
      {"double quotes", "---\nname: \"x\"\n---\n", "x"},
      {"apostrophes inside double quotes", "---\nname: \"'x'\"\n---\n", "x"},
      {"double quotes inside apostrophes", "---\nname: '\"x\"'\n---\n", "\"x\""},
      {"colon in value", "---\nname: a: b:c\n---\n", "a: b:c"},
      {"key with capital", "---\nName: x\n---\n", "my-skill"},
      {"quoted key", "---\n\"name\": x\n---\n", "my-skill"},
      {"CRLF", "---\r\nname: x\r\ndescription: d\r\n---\r\nbody\r\n", "x", "d"},
      {"four hyphens", "----\nname: x\n----\n", "x"},
      {"later line wins", "---\nname: a\nname: b\n---\n", "b"},
      {"empty later line keeps value", "---\nname: b\nname:\n---\n", "b"},
      {"never closed", "---\nname: x\n", "my-skill"},
      {"text after opening hyphens belongs to it", "---name: x\n---\n", "x"},
      {"closes at a line beginning with hyphens", "---\nname: x\n--- trailing\nname: y\n---\n", "x"},
      {"indented nested version", "---\nmeta:\n  version: 2.1\n---\n", "my-skill", "", "2.1"},
      {"block scalar marker is the value", "---\ndescription: >\n  folded\n---\n", "my-skill", ">"},
      {"trailing comment kept", "---\nversion: 1 # beta\n---\n", "my-skill", "", "1 # beta"},
      {"unicode white space trimmed", "---\nname:\xC2\xA0x\xE2\x80\x83\n---\n", "x"},
      {"no front matter without opening", "name: x\n---\n", "my-skill"},
      {"body keys ignored", "---\ndescription: d\n---\nname: x\n", "my-skill", "d"},
  };
  // Every row reuses one home and one file path.
  testing::TempHome home;
  for (const auto& c : cases) {
    auto file = home.write("root/my-skill/SKILL.md", c.content);
    auto found = skill_from_file(file, "Global");
    // Every row, even an empty or unclosed front matter, is expected to yield a record; the row's
    // why labels any failure.
    ASSERT_TRUE(found) << c.why;
    EXPECT_EQ(found->skill.name, c.name) << c.why;
    EXPECT_EQ(found->skill.description, c.description) << c.why;
    EXPECT_EQ(found->skill.version, c.version) << c.why;
  }
}

// An empty file still gives a full record. The id is the canonical path as a string while path
// keeps the name as given, and tools holds only the label passed in.
TEST(SkillFromFile, FillsTheRecordFromTheFileAndItsLabel) {
  testing::TempHome home;
  auto file = home.write("skills/my-skill/SKILL.md", "");
  auto found = skill_from_file(file, "Codex");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->canonical, fs::canonical(file));
  EXPECT_EQ(found->skill.id, fs::canonical(file).string());
  EXPECT_EQ(found->skill.path, file.string());
  EXPECT_EQ(found->skill.tools, std::vector<std::string>{"Codex"});
  EXPECT_EQ(found->skill.size_bytes, 0u);
  EXPECT_EQ(found->skill.mtime_ms, mtime_ms(file));
  // Without this bound, both sides being zero would pass the previous check.
  EXPECT_GT(found->skill.mtime_ms, 1600000000000u);
  EXPECT_TRUE(found->skill.content.empty());
}

// A Markdown file not named SKILL.md takes its parent folder's name, here skills.
TEST(SkillFromFile, NamesALooseFileAfterItsRootFolder) {
  testing::TempHome home;
  EXPECT_EQ(skill_from_file(home.write("skills/loose.md", "# hi"), "Global")->skill.name, "skills");
}

// An invalid byte in the folder name cannot become the name, so unnamed is used. The recorded path
// swaps that byte for the replacement character rather than refusing the file.
TEST(SkillFromFile, FallsBackToUnnamedForAFolderNameThatIsNotUtf8) {
  testing::TempHome home;
  auto found = skill_from_file(home.write("root/bad\xFF/SKILL.md", ""), "Global");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->skill.name, "unnamed");
  EXPECT_EQ(found->skill.path, (home.path() / "root/bad\xEF\xBF\xBD/SKILL.md").string());
}

// Invalid bytes inside the content, unlike in the path, make the read give nothing, as do a folder
// and a missing path.
TEST(SkillFromFile, IsNothingForInvalidUtf8AFolderOrAMissingFile) {
  testing::TempHome home;
  EXPECT_FALSE(skill_from_file(home.write("s/SKILL.md", "---\nname: x\xFF\n---\n"), "Global"));
  EXPECT_FALSE(skill_from_file(home.path() / "s", "Global"));
  EXPECT_FALSE(skill_from_file(home.path() / "missing.md", "Global"));
}

// Through a symbolic link, id, size and modification time describe the target while path stays the
// link's own, so two links to one file share an id.
TEST(SkillFromFile, TakesIdTimeAndSizeOfALinksTarget) {
  testing::TempHome home;
  auto target = home.write("real/skill/SKILL.md", "---\nname: linked\n---\n");
  fs::create_directories(home.path() / "root/link");
  auto link = home.path() / "root/link/SKILL.md";
  fs::create_symlink(target, link);
  auto found = skill_from_file(link, "Global");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->skill.id, fs::canonical(target).string());
  EXPECT_EQ(found->skill.path, link.string());
  EXPECT_EQ(found->skill.size_bytes, fs::file_size(target));
  EXPECT_EQ(found->skill.mtime_ms, mtime_ms(target));
}

// A time before the epoch and a missing file both give 0 rather than a negative value or an error.
// For the later stamp, 1700000000 s and 987654321 ns give 1700000000 × 1000 + 987 = 1700000000987,
// so the sub-millisecond part is dropped.
TEST(MtimeMs, IsZeroBeforeTheEpochAndForMissingFiles) {
  testing::TempHome home;
  auto file = home.write("old.md", "x");
  struct timespec times[2] = {{-86400, 0}, {-86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(mtime_ms(file), 0u);
  EXPECT_EQ(mtime_ms(home.path() / "missing"), 0u);
  struct timespec recent[2] = {{1700000000, 987654321}, {1700000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), recent, 0), 0);
  EXPECT_EQ(mtime_ms(file), 1700000000987u);
}

TEST(IsMd, AcceptsMdAndMdcInAnyCaseOnRegularFilesOnly) {
  testing::TempHome home;
  struct Case {
    std::string name;
    bool md;
  } cases[] = {
      {"a.md", true}, {"a.MD", true},        {"a.Mdc", true},     {".hidden.md", true}, {"a", false},
      {".md", false}, {"a.markdown", false}, {"a.md.bak", false}, {"a.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_md(home.write(c.name, "x")), c.md) << c.name;
  fs::create_directories(home.path() / "folder.md");
  EXPECT_FALSE(is_md(home.path() / "folder.md"));
  EXPECT_FALSE(is_md(home.path() / "missing.md"));
  fs::create_symlink(home.path() / "a.md", home.path() / "link.md");
  EXPECT_TRUE(is_md(home.path() / "link.md"));
}

}  // namespace
}  // namespace corvantis
