/*
 * Checks path_within and authorized_skill_file on a temporary home. Setup builds a root, an
 * outside folder, and sibling folders a/b and a/bc, which look alike as text.
 * authorized_skill_file judges in a fixed order, each step with its own message: the given name
 * must be SKILL.md, the file must exist as a regular file, and its canonical location must lie
 * within the given roots or the built-in ones derived from HOME. On success it returns the
 * canonical target.
 */
#include "skills/path_guard.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct PathGuardTest : ::testing::Test {
  testing::TempHome home;
  fs::path root = home.path() / "root";
  fs::path outside = home.path() / "outside";
  void SetUp() override {
    home.write("root/s/SKILL.md", "x");
    home.write("root/s/skill.md", "x");
    home.write("outside/o/SKILL.md", "x");
    home.write("a/b/x/SKILL.md", "x");
    home.write("a/bc/SKILL.md", "x");
  }
};

TEST_F(PathGuardTest, PathWithinComparesWholeComponentsOfCanonicalPaths) {
  fs::path a_b = home.path() / "a" / "b";
  // Containment compares whole components after canonicalising, so a/bc is not inside a/b even
  // though its text starts with it.
  EXPECT_TRUE(path_within(home.path() / "a/b/x/SKILL.md", {a_b}));
  EXPECT_FALSE(path_within(home.path() / "a/bc/SKILL.md", {a_b}));
  EXPECT_TRUE(path_within(a_b, {a_b}));
  // ".." and "." components and a trailing slash are resolved before comparing.
  EXPECT_TRUE(path_within(home.path() / "a/b/x/../x/SKILL.md", {home.path() / "a/./b/"}));
  // Any one root suffices, and a missing root is skipped rather than failing the check.
  EXPECT_TRUE(path_within(home.path() / "a/bc/SKILL.md", {home.path() / "missing", home.path() / "a"}));
  // A path that does not exist is never within a root, since it cannot be canonicalised.
  EXPECT_FALSE(path_within(home.path() / "a/b/none", {a_b}));
  // Text after a NUL would be dropped by the system, not compared.
  EXPECT_FALSE(path_within(a_b.string() + "/x\0/../../bc"s, {a_b}));
  // A root carrying a NUL is refused too, rather than compared up to the NUL.
  EXPECT_FALSE(path_within(a_b / "x", {a_b.string() + "\0"s}));
}

TEST_F(PathGuardTest, ChecksNameThenExistenceThenContainment) {
  fs::create_directories(root / "dir" / "SKILL.md");
  fs::create_symlink(outside / "o/SKILL.md", root / "s" / "out");
  fs::create_directories(root / "links");
  fs::create_symlink(outside / "o/SKILL.md", root / "links" / "SKILL.md");
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {root / "s/skill.md", "o caminho não aponta para um arquivo SKILL.md"},
      {root / "s/SKILL.md\xFF", "o caminho não aponta para um arquivo SKILL.md"},
      {root / "s/out", "o caminho não aponta para um arquivo SKILL.md"},
      {root.string() + "/s/skill.md\0/SKILL.md"s, "o caminho não aponta para um arquivo SKILL.md"},
      {outside / "missing/SKILL.md", "SKILL.md não encontrado"},
      {root / "dir/SKILL.md", "SKILL.md não encontrado"},
      {outside / "o/SKILL.md", "caminho fora das raízes de skills autorizadas"},
      {root / "links/SKILL.md", "caminho fora das raízes de skills autorizadas"},
      {root / "../outside/o/SKILL.md", "caminho fora das raízes de skills autorizadas"},
  };
  for (const auto& c : cases) {
    auto guarded = authorized_skill_file(c.path, {root});
    ASSERT_FALSE(guarded.ok()) << c.path;
    EXPECT_EQ(guarded.error(), c.error) << c.path;
  }
}

TEST_F(PathGuardTest, ReturnsTheCanonicalTargetOfALinkThatStaysInside) {
  fs::create_directories(outside / "linked");
  fs::create_symlink(root / "s" / "skill.md", outside / "linked" / "SKILL.md");
  fs::create_directory_symlink(root / "s", outside / "dirlink");
  fs::path canonical_root = fs::canonical(root);
  // Links leading into the root are accepted. The name is judged on the given path, so a SKILL.md
  // link whose target is skill.md returns that target.
  EXPECT_EQ(authorized_skill_file(root / "s/SKILL.md", {root}).value(), canonical_root / "s/SKILL.md");
  EXPECT_EQ(authorized_skill_file(outside / "linked/SKILL.md", {root}).value(),
            canonical_root / "s/skill.md");
  EXPECT_EQ(authorized_skill_file(outside / "dirlink/SKILL.md", {root}).value(),
            canonical_root / "s/SKILL.md");
}

TEST_F(PathGuardTest, AcceptsFilesInTheBuiltInRootsWithoutBeingTold) {
  auto skill = home.write(".claude/skills/x/SKILL.md", "x");
  // No roots are given, yet ~/.claude/skills is accepted as a built-in root; once HOME is unset it
  // no longer is.
  EXPECT_TRUE(authorized_skill_file(skill, {}).ok());
  ::unsetenv("HOME");
  EXPECT_FALSE(authorized_skill_file(skill, {}).ok());
}

TEST_F(PathGuardTest, TreatsARootThatIsItselfTheFileAsContainingIt) {
  auto file = root / "s" / "SKILL.md";
  // A root equal to the file itself counts as containing it.
  EXPECT_TRUE(authorized_skill_file(file, {file}).ok());
}

}  // namespace
}  // namespace corvantis
