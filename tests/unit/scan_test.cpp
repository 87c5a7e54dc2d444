/*
 * Tests discovery of skill files. scan_tool_roots reads the built-in roots under HOME, merging
 * records reached through linked folders. scan_all adds custom folders. scan_folder walks a given
 * folder with pruning, a depth limit and a label taken from the folder's layout. sort_skills
 * orders the result. Each test builds its tree in a fresh temporary home; the helpers reduce
 * results to names or look a record up by name.
 */
#include "skills/scan.h"

#include <gtest/gtest.h>

#include "skills/custom_folders.h"
#include "support/fake_app.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// Front matter with only a name, so records differ by name alone.
std::string skill_text(const std::string& name) {
  return "---\nname: " + name + "\n---\nbody\n";
}

std::vector<std::string> names(const std::vector<DiscoveredSkill>& skills) {
  std::vector<std::string> out;
  for (const auto& skill : skills) out.push_back(skill.name);
  return out;
}

// Returns the first record with that name, or nullptr. The pointer stays valid only while the
// vector lives.
const DiscoveredSkill* find(const std::vector<DiscoveredSkill>& skills, const std::string& name) {
  for (const auto& skill : skills) {
    if (skill.name == name) return &skill;
  }
  return nullptr;
}

struct ScanTest : ::testing::Test {
  testing::TempHome home;
  testing::FakeApp app{home.path()};
  fs::path write_skill(const std::string& rel, const std::string& name) const {
    return home.write(rel, skill_text(name));
  }
};

TEST_F(ScanTest, ALinkedSkillFolderIsOneRecordWithBothLabelsInTableOrder) {
  write_skill(".agents/skills/shared/SKILL.md", "shared");
  fs::create_directories(home.path() / ".claude/skills");
  // The linked folder reaches the same file, so it yields one record. Its labels follow table
  // order, and it keeps the .agents path, not the link.
  fs::create_directory_symlink(home.path() / ".agents/skills/shared", home.path() / ".claude/skills/shared");
  auto skills = scan_tool_roots();
  ASSERT_EQ(skills.size(), 1u);
  EXPECT_EQ(skills[0].tools, (std::vector<std::string>{"Global", "Claude Code"}));
  EXPECT_EQ(skills[0].path, (home.path() / ".agents/skills/shared/SKILL.md").string());
}

TEST_F(ScanTest, TheSameSkillInTwoOpenClawRowsCarriesTheLabelOnce) {
  write_skill(".openclaw/plugin-skills/claw/SKILL.md", "claw");
  fs::create_directories(home.path() / "clawd");
  // Both rows carry the same label, so the merged record lists it once.
  fs::create_directory_symlink(home.path() / ".openclaw/plugin-skills", home.path() / "clawd/skills");
  auto skills = scan_tool_roots();
  ASSERT_EQ(skills.size(), 1u);
  EXPECT_EQ(skills[0].tools, std::vector<std::string>{"OpenClaw"});
}

TEST_F(ScanTest, BuiltInRootsTakeFallbackMarkdownAndLooseFiles) {
  home.write(".codex/skills/both/README.md", "---\nname: readme\n---\n");
  write_skill(".codex/skills/both/SKILL.md", "from-skill-md");
  home.write(".codex/skills/fallback/notes.mdc", "---\nname: from-fallback\n---\n");
  home.write(".codex/skills/no-markdown/run.sh", "echo");
  home.write(".codex/skills/deep/sub/SKILL.md", skill_text("too-deep-for-fallback"));
  home.write(".codex/skills/loose.md", "# loose");
  home.write(".codex/skills/notes.txt", "not markdown");
  write_skill(".codex/skills/.hidden/SKILL.md", "hidden");
  home.write(".codex/skills/.hidden.md", "---\nname: hidden-file\n---\n");
  auto skills = scan_tool_roots();
  // README.md loses to SKILL.md in the same folder, and a folder with only notes.mdc falls back to
  // it. The loose loose.md, which has no name in front matter, appears under its folder's name,
  // skills. The shell-only folder, the two-level-deep SKILL.md, the .txt file and both hidden
  // entries give nothing.
  EXPECT_EQ(names(skills), (std::vector<std::string>{"from-fallback", "from-skill-md", "skills"}));
  for (const auto& skill : skills) EXPECT_EQ(skill.tools, std::vector<std::string>{"Codex"});
}

TEST_F(ScanTest, NamesThatAreNotUtf8BecomeReplacementCharacters) {
  // Empty files give the name unnamed. The invalid byte in the folder name appears in the path as
  // U+FFFD.
  home.write(".cursor/skills/bad\xFF/SKILL.md", "");
  home.write(".cursor/skills/.x\xFF/SKILL.md", "");  // not skipped: its name does not read as text
  auto skills = scan_tool_roots();
  ASSERT_EQ(skills.size(), 2u);
  for (const auto& skill : skills) {
    EXPECT_EQ(skill.name, "unnamed");
    EXPECT_NE(skill.path.find("\xEF\xBF\xBD/SKILL.md"), std::string::npos) << skill.path;
  }
}

TEST_F(ScanTest, FindsNothingWithoutHome) {
  write_skill(".agents/skills/a/SKILL.md", "a");
  ::unsetenv("HOME");
  EXPECT_TRUE(scan_tool_roots().empty());
}

TEST_F(ScanTest, ACustomFolderOverlappingARootListsItsSkillsAgainAsProject) {
  write_skill(".claude/skills/a/SKILL.md", "a");
  // The file is listed twice, once under its built-in label and once as Project. Both records
  // share the same id.
  ASSERT_TRUE(set_custom_folders(app, {{(home.path() / ".claude").string(), "mine"}}).ok());
  auto skills = scan_all(app);
  ASSERT_EQ(skills.size(), 2u);
  EXPECT_EQ(skills[0].tools, std::vector<std::string>{"Claude Code"});
  EXPECT_EQ(skills[1].tools, std::vector<std::string>{"Project"});
  EXPECT_EQ(skills[0].id, skills[1].id);
}

TEST_F(ScanTest, ScanAllSkipsACustomFolderThatIsNotAFolder) {
  write_skill("proj/skills/p/SKILL.md", "p");
  ASSERT_TRUE(
      set_custom_folders(app, {{"/nowhere", std::nullopt}, {(home.path() / "proj").string(), std::nullopt}})
          .ok());
  EXPECT_EQ(names(scan_all(app)), std::vector<std::string>{"p"});
}

TEST_F(ScanTest, ScanFolderPrunesIgnoredFoldersAndStopsAtDepthEight) {
  for (const char* rel : {".git", "node_modules", "target", ".vscode", "a/.cache"}) {
    write_skill(std::string("tree/") + rel + "/s/SKILL.md", std::string("pruned-") + rel);
  }
  write_skill("tree/.claude/s/SKILL.md", "dot-agent-folder");
  write_skill("tree/Target/s/SKILL.md", "capital-target");
  write_skill("tree/skill.md/SKILL.md", "folder-named-like-a-file");
  write_skill("tree/1/2/3/4/5/6/7/SKILL.md", "depth-eight");
  // With the folder counted as depth one, the file under folders 1 to 7 sits at depth eight and is
  // kept, while one more level is dropped.
  write_skill("tree/1/2/3/4/5/6/7/8/SKILL.md", "depth-nine");
  home.write("tree/lower/skill.md", skill_text("lower-case-name"));
  fs::create_directories(home.path() / "tree/linked");
  // The link reaches the same file as Target/s, so it adds no second record. The lower-case
  // skill.md file is not taken either.
  fs::create_symlink(home.path() / "tree/Target/s/SKILL.md", home.path() / "tree/linked/SKILL.md");
  auto skills = scan_folder(home.path() / "tree", "T").value();
  // Pruning matches exact names: .claude and Target are walked, .cache is pruned even when nested,
  // and a folder named skill.md is entered.
  EXPECT_EQ(names(skills), (std::vector<std::string>{"capital-target", "depth-eight", "dot-agent-folder",
                                                     "folder-named-like-a-file"}));
  EXPECT_EQ(find(skills, "capital-target")->tools, (std::vector<std::string>{"T"}));
}

TEST_F(ScanTest, ScanFolderStartsAtAnIgnoredName) {
  write_skill(".hidden/s/SKILL.md", "inside");
  // Pruning applies only below the starting folder, so a hidden start is still walked.
  EXPECT_EQ(names(scan_folder(home.path() / ".hidden").value()), std::vector<std::string>{"inside"});
}

TEST_F(ScanTest, ScanFolderDerivesLabelsFromTheLayout) {
  write_skill("repo/.git/HEAD", "");
  write_skill("repo/tools/a/SKILL.md", "in-repo");
  write_skill("repo/tools/inner/.git", "");
  write_skill("repo/tools/inner/b/SKILL.md", "in-inner-repo");
  write_skill("proj/.agents/skills/c/SKILL.md", "in-dot-agents");
  write_skill("proj2/skills/d/SKILL.md", "in-skills");
  write_skill("plain/e/SKILL.md", "plain");
  // A folder holding .git, as a folder or a file, labels with its own name. An .agents or skills
  // folder labels with its parent. Otherwise the folder's own name is used, with or without a
  // trailing slash.
  struct Case {
    fs::path folder;
    std::string skill, label;
  } cases[] = {
      {home.path() / "repo", "in-repo", "repo"},
      {home.path() / "repo", "in-inner-repo", "inner"},
      {home.path() / "proj/.agents", "in-dot-agents", "proj"},
      {home.path() / "proj2/skills", "in-skills", "proj2"},
      {home.path() / "plain", "plain", "plain"},
      {home.path() / "plain/", "plain", "plain"},
  };
  for (const auto& c : cases) {
    auto skills = scan_folder(c.folder).value();
    ASSERT_NE(find(skills, c.skill), nullptr) << c.folder;
    EXPECT_EQ(find(skills, c.skill)->tools, std::vector<std::string>{c.label}) << c.folder;
  }
}

TEST_F(ScanTest, ScanFolderTrimsTheGivenLabelAndDerivesOneForBlankLabels) {
  write_skill("plain/e/SKILL.md", "plain");
  // Surrounding spaces and tabs are trimmed; an all-blank label falls back to the derived one.
  EXPECT_EQ(scan_folder(home.path() / "plain", "  word \t").value()[0].tools,
            std::vector<std::string>{"word"});
  EXPECT_EQ(scan_folder(home.path() / "plain", "   ").value()[0].tools, std::vector<std::string>{"plain"});
}

TEST_F(ScanTest, ScanFolderRefusesAFileOrAMissingPath) {
  auto file = home.write("file.txt", "x");
  EXPECT_EQ(scan_folder(file).error(), "folder not found: " + file.string());
  // The invalid byte in the missing path is reported as U+FFFD in the message.
  EXPECT_EQ(scan_folder("/nowhere/\xFF").error(), "folder not found: /nowhere/\xEF\xBF\xBD");
  EXPECT_EQ(scan_skills_folder(app, "/nowhere", std::nullopt).error(), "folder not found: /nowhere");
}

TEST(SortSkills, OrdersByFullLowerCaseBytesAndKeepsTiesInPlace) {
  std::vector<DiscoveredSkill> skills;
  for (const char* name : {"beta",
                           "\xC3\x89"
                           "clair",
                           "zeta", "Alpha", "ALPHA", "alpha"}) {
    DiscoveredSkill skill;
    skill.name = name;
    skills.push_back(skill);
  }
  sort_skills(skills);
  // Only ASCII letters are lowered, so É keeps its 0xC3 lead byte and sorts after zeta's 0x7A. The
  // three alphas compare equal and keep their input order.
  EXPECT_EQ(names(skills), (std::vector<std::string>{"Alpha", "ALPHA", "alpha", "beta", "zeta",
                                                     "\xC3\x89"
                                                     "clair"}));
}

}  // namespace
}  // namespace corvantis
