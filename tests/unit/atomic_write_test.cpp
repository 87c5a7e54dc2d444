/*
 * Checks atomic_write and pid_temp_name inside a TempHome. The target must end up holding the new
 * bytes, and the temporary name passed by the caller must be gone after success and after a failed
 * rename. A link at that name must not be written through, and a failed write must report the
 * system's error text. names_in lists a folder's entries sorted, so a check compares the whole
 * listing at once.
 */
#include "skills/atomic_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/file_text.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PidTempName, EndsWithTheProcessId) {
  EXPECT_EQ(pid_temp_name(".x.tmp-"), ".x.tmp-" + std::to_string(::getpid()));
}

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  testing::TempHome home;
  auto target = home.write("d/file.json", "old");
  // Both sync modes run against the same target, so the second pass replaces the content the first
  // pass wrote.
  for (Sync sync : {Sync::No, Sync::Yes}) {
    ASSERT_TRUE(atomic_write(target, "new", pid_temp_name(".file.tmp-"), sync).ok());
    EXPECT_EQ(testing::file_text(target), "new");
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"file.json"});
  }
}

TEST(AtomicWrite, RemovesTheTemporaryFileWhenTheRenameFails) {
  testing::TempHome home;
  auto target = home.path() / "d" / "file.json";
  // Turns file.json into a non-empty folder, so writing the temporary file succeeds and only the
  // rename step fails.
  home.write("d/file.json/inside", "x");  // a non-empty folder cannot be replaced by a file
  auto written = atomic_write(target, "new", pid_temp_name(".file.tmp-"));
  ASSERT_FALSE(written.ok());
  EXPECT_TRUE(written.error().starts_with("rename failed: ")) << written.error();
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"file.json"});
}

TEST(AtomicWrite, NeverWritesThroughALinkStandingAtTheTemporaryName) {
  testing::TempHome home;
  auto target = home.write("d/SKILL.md", "old");
  auto victim = home.write("elsewhere/secret", "keep");
  const std::string temp = pid_temp_name(".SKILL.md.tmp-");
  // Puts a link at the exact temporary name atomic_write will use. The test passes only if the new
  // file replaces the link instead of writing through it into victim.
  fs::create_symlink(victim, target.parent_path() / temp);
  ASSERT_TRUE(atomic_write(target, "new", temp, Sync::Yes).ok());
  EXPECT_EQ(testing::file_text(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(testing::file_text(target), "new");
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"SKILL.md"});
}

TEST(AtomicWrite, ReportsAWriteFailureWithTheSystemText) {
  testing::TempHome home;
  // The parent folder does not exist, so the failure comes at the write step, before any rename is
  // tried.
  auto written = atomic_write(home.path() / "missing" / "file.json", "x", ".t");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "write failed: No such file or directory");
}

}  // namespace
}  // namespace corvantis
