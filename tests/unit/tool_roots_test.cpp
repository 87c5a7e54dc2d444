/*
 * Tests how skill roots come from HOME. A fixed nine-row table of labelled folders is joined to
 * HOME in order. resolve_label_root returns the first row whose label matches exactly. Also covers
 * picking a project's skill folder and which folder names a scan skips.
 */
#include "skills/tool_roots.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// Expected roots for HOME=/home/u in table order. Row 3, labelled OpenClaw, is the only one not
// under HOME.
const std::vector<fs::path> kRootsOfHomeU = {
    "/home/u/.agents/skills",
    "/home/u/.openclaw/plugin-skills",
    "/home/u/clawd/skills",
    "/usr/lib/node_modules/openclaw/skills",
    "/home/u/.claude/skills",
    "/home/u/.codex/skills",
    "/home/u/.cursor/skills",
    "/home/u/.config/amp/skills",
    "/home/u/.codeium/windsurf/memories",
};

TEST(BuiltInRoots, JoinTheNineRowsToHomeInTableOrder) {
  testing::TempHome home;
  // A trailing slash on HOME gives the same paths, with no doubled separator.
  for (const char* value : {"/home/u", "/home/u/"}) {
    ::setenv("HOME", value, 1);
    EXPECT_EQ(built_in_roots(), kRootsOfHomeU) << value;
  }
  auto labelled = built_in_labelled_roots();
  ASSERT_EQ(labelled.size(), 9u);
  EXPECT_EQ(labelled[3].label, "OpenClaw");
  EXPECT_EQ(labelled[8].label, "Windsurf");
}

// A HOME that is not UTF-8, or no HOME at all, gives no roots, so label lookups fail too.
TEST(BuiltInRoots, AreNoneWithoutAUtf8Home) {
  testing::TempHome home;
  ::setenv("HOME", "/home/\xFF", 1);
  EXPECT_TRUE(built_in_roots().empty());
  EXPECT_FALSE(resolve_label_root("Global"));
  ::unsetenv("HOME");
  EXPECT_TRUE(built_in_roots().empty());
  EXPECT_FALSE(resolve_label_root("Global"));
}

// Matching is case-sensitive and Project is not a table label, so both lookups give nothing.
TEST(ResolveLabelRoot, GivesTheFirstRowWithExactlyThatLabel) {
  testing::TempHome home;
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(resolve_label_root("Global"), fs::path("/home/u/.agents/skills"));
  EXPECT_EQ(resolve_label_root("OpenClaw"), fs::path("/home/u/.openclaw/plugin-skills"));
  EXPECT_FALSE(resolve_label_root("claude code"));
  EXPECT_FALSE(resolve_label_root("Project"));
}

// A path whose last name is skills is returned even if it does not exist. Otherwise .agents/skills
// wins over skills, and with neither present the error text names the project path.
TEST(ResolveProjectSkillRoot, PrefersAgentsSkillsAndTakesASkillsFolderAsItIs) {
  testing::TempHome home;
  auto project = home.path() / "proj";
  EXPECT_EQ(resolve_project_skill_root(home.path() / "nowhere" / "skills").value(),
            home.path() / "nowhere" / "skills");
  EXPECT_EQ(
      resolve_project_skill_root(project).error(),
      "nenhuma pasta de skills encontrada em " + project.string() + " (esperado skills/ ou .agents/skills/)");
  fs::create_directories(project / "skills");
  EXPECT_EQ(resolve_project_skill_root(project).value(), project / "skills");
  fs::create_directories(project / ".agents" / "skills");
  EXPECT_EQ(resolve_project_skill_root(project).value(), project / ".agents/skills");
}

// Dot folders are skipped except the agents' own configuration folders, along with target and
// node_modules. The match is exact, so Target is kept, and a dot name with an invalid byte is
// skipped. The string_view and path overloads must agree.
TEST(IgnoredDirNames, PruneDotFoldersButTheAgentsOwnAndBuildFolders) {
  struct Case {
    std::string name;
    bool ignored;
  } cases[] = {
      {".git", true},     {".vscode", true},   {"target", true},     {"node_modules", true},
      {".claude", false}, {".agents", false},  {".codex", false},    {".cursor", false},
      {".config", false}, {".codeium", false}, {".openclaw", false}, {"Target", false},
      {"", false},        {"skills", false},   {".", true},          {".claude\xFF", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_ignored_dir_name(std::string_view(c.name)), c.ignored) << c.name;
    EXPECT_EQ(is_ignored_dir_name(fs::path(c.name)), c.ignored) << c.name;
  }
}

}  // namespace
}  // namespace corvantis
