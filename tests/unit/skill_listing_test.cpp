/*
 * Tests list_skill_files, which lists the folder of a SKILL.md as SkillFileEntry records, against
 * a TempHome holding one skill s under .claude/skills. The fixture writes that skill's file in
 * SetUp, write adds files beneath it, and rel_paths reduces a listing to its relative paths. The
 * cases cover ordering, depth, ignored names, symlinks, name encoding, the path guard, linked
 * skill files and unreadable subfolders.
 */
#include "skills/skill_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "skills/json_codec.h"
#include "support/child_process.h"
#include "support/fake_app.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Lets gtest print entries in failed comparisons. It sits outside the anonymous namespace, in the
// type's namespace, so argument-dependent lookup finds it.
void PrintTo(const SkillFileEntry& e, std::ostream* os) {
  *os << "{" << e.name << ", " << e.rel_path << ", " << e.is_dir << ", " << e.size_bytes << ", " << e.mtime_ms << "}";
}

namespace {

// Sets a path's modification time (links followed) to `seconds` and `ms`.
void set_mtime(const fs::path& path, time_t seconds, long ms) {
  // The access and modification entries get the same time, with ms scaled to nanoseconds.
  struct timespec times[2] = {{seconds, ms * 1000000}, {seconds, ms * 1000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

struct SkillListingTest : ::testing::Test {
  testing::TempHome home;
  testing::FakeApp app{home.path()};
  fs::path skill = home.path() / ".claude/skills/s";
  std::string skill_md = (skill / "SKILL.md").string();

  // The skill file is 16 bytes long, which the size checks below expect.
  void SetUp() override { home.write(".claude/skills/s/SKILL.md", "---\nname: s\n---\n"); }
  fs::path write(const std::string& rel, const std::string& content = "x") const {
    return home.write(fs::path(".claude/skills/s") / rel, content);
  }
  std::vector<std::string> rel_paths() const {
    auto listed = list_skill_files(app, skill_md);
    EXPECT_TRUE(listed.ok()) << listed.error();
    std::vector<std::string> out;
    if (listed) {
      for (const auto& e : *listed) out.push_back(e.rel_path);
    }
    return out;
  }
};

TEST_F(SkillListingTest, AFolderWithOnlyItsSkillFileListsThatFile) {
  set_mtime(skill / "SKILL.md", 1700000000, 123);
  auto listed = list_skill_files(app, skill_md);
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  // 1700000000 seconds plus 123 ms gives an mtime_ms of 1700000000123.
  EXPECT_EQ(listed->front(), (SkillFileEntry{"SKILL.md", "SKILL.md", false, 16, 1700000000123}));
  nlohmann::ordered_json j = *listed;
  EXPECT_EQ(dump_compact(j).value(),
            R"([{"name":"SKILL.md","relPath":"SKILL.md","isDir":false,"sizeBytes":16,"mtimeMs":1700000000123}])");
}

TEST_F(SkillListingTest, PutsFoldersFirstThenOrdersByRelPathBytewise) {
  write("assets/logo.png");
  write("scripts/run.sh");
  write("Zeta.txt");
  // Folders lead. The rest sort by bytes, so SKILL.md and Zeta.txt, which start with capitals,
  // come before assets/logo.png.
  EXPECT_EQ(rel_paths(),
            (std::vector<std::string>{"assets", "scripts", "SKILL.md", "Zeta.txt", "assets/logo.png", "scripts/run.sh"}));
  auto listed = list_skill_files(app, skill_md);
  struct stat st {};
  ::lstat((skill / "assets").c_str(), &st);
  EXPECT_TRUE(listed->front().is_dir);
  // A folder's reported size is its lstat st_size.
  EXPECT_EQ(listed->front().size_bytes, static_cast<std::uint64_t>(st.st_size));
  EXPECT_EQ(listed->at(4).name, "logo.png");
}

TEST_F(SkillListingTest, ListsThreeLevelsAndDoesNotEnterTheThird) {
  write("a/b/c/d.txt");
  // Three levels are listed, so a/b/c appears but d.txt inside it does not.
  EXPECT_EQ(rel_paths(), (std::vector<std::string>{"a", "a/b", "a/b/c", "SKILL.md"}));
}

TEST_F(SkillListingTest, LeavesOutIgnoredNamesOfFilesAndFolders) {
  write(".git/config");
  write(".env");
  write("node_modules/m/index.js");
  write("target");
  write("Target");
  write(".claude/notes.md");
  // Names match case-sensitively: target is dropped but Target kept, and .git, .env and
  // node_modules go while .claude and its contents stay.
  EXPECT_EQ(rel_paths(), (std::vector<std::string>{".claude", ".claude/notes.md", "SKILL.md", "Target"}));
}

TEST_F(SkillListingTest, ListsLinksThemselvesWithTheirTargetsTime) {
  auto target = home.write("elsewhere/inside.txt", "x");
  set_mtime(target.parent_path(), 1600000000, 5);
  fs::create_symlink(target.parent_path(), skill / "linked");
  fs::create_symlink(home.path() / "missing", skill / "broken");
  auto listed = list_skill_files(app, skill_md);
  ASSERT_TRUE(listed.ok());
  const auto link_length = target.parent_path().string().size();
  // Links are listed as non-folders whose size is the length of their target path. mtime comes
  // from the target, and a broken link reports 0.
  EXPECT_EQ(*listed, (std::vector<SkillFileEntry>{
                         {"SKILL.md", "SKILL.md", false, 16, listed->at(0).mtime_ms},
                         {"broken", "broken", false, (home.path() / "missing").string().size(), 0},
                         {"linked", "linked", false, link_length, 1600000000005},
                     }));
}

TEST_F(SkillListingTest, ShowsBackslashesAsSlashesAndBadBytesAsReplacements) {
  write("a\\b.txt");
  write("bad\xFFname/x");
  auto listed = list_skill_files(app, skill_md);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 4u);
  // The folder with the 0xFF byte sorts first and shows it as the replacement character; the
  // backslash stays in name but becomes a slash in rel_path.
  EXPECT_EQ(listed->at(0).name, "bad\xEF\xBF\xBDname");
  EXPECT_EQ(listed->at(2).name, "a\\b.txt");
  EXPECT_EQ(listed->at(2).rel_path, "a/b.txt");
  EXPECT_EQ(listed->at(3).rel_path, "bad\xEF\xBF\xBDname/x");
}

TEST_F(SkillListingTest, PassesTheGuardsRefusalOnUnchanged) {
  home.write("outside/o/SKILL.md", "x");
  write("README.md");
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {(home.path() / "outside/o/SKILL.md").string(), "caminho fora das raízes de skills autorizadas"},
      {(skill / "README.md").string(), "o caminho não aponta para um arquivo SKILL.md"},
      {(skill / "none/SKILL.md").string(), "SKILL.md não encontrado"},
  };
  for (const auto& c : cases) {
    auto listed = list_skill_files(app, c.path);
    ASSERT_FALSE(listed.ok()) << c.path;
    EXPECT_EQ(listed.error(), c.error);
  }
}

TEST_F(SkillListingTest, ListsTheLinkTargetsFolderForALinkedSkillFile) {
  home.write(".agents/skills/real/SKILL.md", "x");
  home.write(".agents/skills/real/notes.txt", "x");
  fs::create_directories(home.path() / ".cursor/skills/l");
  // The listing follows the link to .agents/skills/real, so notes.txt from there appears.
  fs::create_symlink(home.path() / ".agents/skills/real/SKILL.md", home.path() / ".cursor/skills/l/SKILL.md");
  auto listed = list_skill_files(app, (home.path() / ".cursor/skills/l/SKILL.md").string());
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(listed->at(1).rel_path, "notes.txt");
}

TEST_F(SkillListingTest, ListsAnUnopenableSubfolderButNothingInsideIt) {
  write("locked/secret.txt");
  // Clearing the folder's bits and running as the plain user makes it unopenable, yet the listing
  // still succeeds and includes it.
  fs::permissions(skill / "locked", fs::perms::none);
  testing::give_to_plain_user(home.path());
  std::string seen = testing::as_plain_user([&] {
    auto listed = list_skill_files(app, skill_md);
    if (!listed) return listed.error();
    std::string out;
    for (const auto& e : *listed) out += e.rel_path + ";";
    return out;
  });
  EXPECT_EQ(seen, "locked;SKILL.md;");
}

}  // namespace
}  // namespace corvantis
