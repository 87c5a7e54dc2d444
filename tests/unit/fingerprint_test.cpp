#include "skills/fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSha256OfX = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";

void set_mtime(const fs::path& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::string root_line(const fs::path& root) {
  struct stat st {};
  EXPECT_EQ(::stat(root.c_str(), &st), 0);
  return root.string() + ":" +
         std::to_string(static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000) +
         ":" + std::to_string(st.st_size);
}

TEST(Sha256FileHex, HashesTheWholeContentOrIsEmpty) {
  testing::TempHome home;
  EXPECT_EQ(sha256_file_hex(home.write("f", "x")), kSha256OfX);
  EXPECT_EQ(sha256_file_hex(home.path() / "missing"), "");
}

TEST(ScanFingerprint, HasOneLinePerRootAndPerSkillFileSortedAndJoined) {
  testing::TempHome home;
  auto root = home.path() / "r";
  auto upper = home.write("r/b/SKILL.md", "x");
  auto mixed = home.write("r/a/Skill.MD", "x");
  set_mtime(upper, 1700000000, 123999999);
  set_mtime(mixed, 1600000000, 0);
  auto missing = home.path() / "missing";
  // Sorted bytewise: "/" sorts before ":", so a root's files come before its own line.
  EXPECT_EQ(scan_fingerprint({root, missing}), missing.string() + ":0:0|" + mixed.string() +
                                                   ":1600000000000:1:" + kSha256OfX + "|" + upper.string() +
                                                   ":1700000000123:1:" + kSha256OfX + "|" + root_line(root));
  EXPECT_EQ(scan_fingerprint({}), "");
}

TEST(ScanFingerprint, LeavesOutLinksIgnoredFoldersDeepFilesAndOtherNames) {
  testing::TempHome home;
  auto root = home.path() / "r";
  home.write("r/.git/SKILL.md", "x");
  home.write("r/node_modules/SKILL.md", "x");
  home.write("r/1/2/3/4/5/6/7/8/SKILL.md", "x");
  home.write("r/a/SKILL.md.bak", "x");
  home.write("r/a/README.md", "x");
  auto real = home.write("elsewhere/SKILL.md", "x");
  fs::create_symlink(real, root / "a/SKILL.md");
  fs::create_directory_symlink(home.path() / "elsewhere", root / "linked");
  EXPECT_EQ(scan_fingerprint({root}), root_line(root));
  // A root that is itself a link to a skill file gives only its root line.
  EXPECT_EQ(scan_fingerprint({root / "a/SKILL.md"}), root_line(root / "a/SKILL.md"));
  auto kept = home.write("r/1/2/3/4/5/6/7/SKILL.md", "x");
  auto dot_agent = home.write("r/.claude/SKILL.md", "x");
  auto fingerprint = scan_fingerprint({root});
  EXPECT_NE(fingerprint.find(kept.string() + ":"), std::string::npos);
  EXPECT_NE(fingerprint.find(dot_agent.string() + ":"), std::string::npos);
}

TEST(ScanFingerprint, CountsARootGivenTwiceTwice) {
  testing::TempHome home;
  auto skill = home.write("r/a/SKILL.md", "x");
  auto fingerprint = scan_fingerprint({home.path() / "r", home.path() / "r"});
  EXPECT_EQ(std::count(fingerprint.begin(), fingerprint.end(), '|'), 3);
}

// Permissions do not bind the superuser: as root, the fingerprint is taken
// in a child process that has given up its privileges.
std::string fingerprint_without_privileges(const std::vector<fs::path>& roots) {
  if (::geteuid() != 0) return scan_fingerprint(roots);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const std::string fingerprint = scan_fingerprint(roots);
    const bool written = ::write(pipe_fds[1], fingerprint.data(), fingerprint.size()) ==
                         static_cast<ssize_t>(fingerprint.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

TEST(ScanFingerprint, KeepsOnlyTheRootLineWhenTheWalkMeetsAnError) {
  testing::TempHome home;
  fs::permissions(home.path(), fs::perms::all);  // reachable by the unprivileged child
  auto root = home.path() / "r";
  home.write("r/a/SKILL.md", "x");
  home.write("r/locked/b/SKILL.md", "x");
  fs::permissions(root / "locked", fs::perms::none);
  EXPECT_EQ(fingerprint_without_privileges({root}), root_line(root));
  fs::permissions(root / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  EXPECT_NE(fingerprint_without_privileges({root}), root_line(root));
}

TEST(ScanFingerprint, HashesManyFilesInParallelToTheSameText) {
  testing::TempHome home;
  auto root = home.path() / "r";
  std::vector<std::string> lines = {""};
  for (int i = 0; i < 64; ++i) {
    auto file = home.write("r/s" + std::to_string(i) + "/SKILL.md", std::string(100 + i, 'a' + i % 26));
    set_mtime(file, 1700000000, 0);
    lines.push_back(file.string() + ":1700000000000:" + std::to_string(100 + i) + ":" +
                    sha256_file_hex(file));
  }
  lines[0] = root_line(root);
  std::sort(lines.begin(), lines.end());
  std::string expected;
  for (const auto& line : lines) expected += (expected.empty() ? "" : "|") + line;
  EXPECT_EQ(scan_fingerprint({root}), expected);
}

struct timespec ctime_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_ctim;
}

// Rewritten in place with the same size and the same modification time: only
// the change time tells, so even a digest kept from an earlier run is not
// taken. The rewrite is repeated until it lands in a later clock tick than
// the first write, as any later write does once a digest is kept.
TEST(ScanFingerprint, ChangesWhenASkillFileIsEditedInPlaceEvenWithItsDigestKept) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    testing::TempHome home;
    auto file = home.write("r/a/SKILL.md", "x");
    set_mtime(file, 1700000000, 0);
    FileDigests digests(std::chrono::nanoseconds(0));  // every file written before the run has settled
    FileDigests* use = kept ? &digests : nullptr;
    auto before = scan_fingerprint({home.path() / "r"}, use);
    ASSERT_EQ(digests.size(), kept ? 1u : 0u);
    const auto first = ctime_of(file);
    for (;;) {
      home.write("r/a/SKILL.md", "y");
      set_mtime(file, 1700000000, 0);
      const auto now = ctime_of(file);
      if (now.tv_sec != first.tv_sec || now.tv_nsec != first.tv_nsec) break;
    }
    EXPECT_NE(scan_fingerprint({home.path() / "r"}, use), before);
  }
}

bool later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// A folder whose listing is kept from an earlier run is not listed again
// while its times are unchanged; a file added to it, or a subfolder removed,
// changes them and shows. The change is made in a later clock tick than the
// folder's last, as any change is once its listing has been kept.
TEST(ScanFingerprint, SeesChangesInAFolderWhoseListingIsKept) {
  testing::TempHome home;
  const auto root = home.path() / "r";
  home.write("r/a/b/SKILL.md", "x");
  home.write("r/a/gone/SKILL.md", "x");
  FileDigests digests(std::chrono::nanoseconds(0));  // every folder written before the run has settled
  const auto before = scan_fingerprint({root}, &digests);
  const auto folder_ctime = ctime_of(root / "a");
  while (!later(ctime_of(home.write("probe", "")), folder_ctime)) {
  }
  auto added = home.write("r/a/SKILL.md", "x");
  const auto with_added = scan_fingerprint({root}, &digests);
  EXPECT_NE(with_added.find(added.string() + ":"), std::string::npos);
  EXPECT_EQ(with_added, scan_fingerprint({root}));
  fs::remove_all(root / "a/gone");
  EXPECT_EQ(scan_fingerprint({root}, &digests), scan_fingerprint({root}));
  EXPECT_EQ(scan_fingerprint({root}, &digests).find("gone"), std::string::npos);
  EXPECT_NE(before, with_added);
}

// A file changed within the settling time of the run is read again next
// time: a write in the same clock tick could leave its times as they were.
TEST(ScanFingerprint, KeepsADigestOnlyForAFileThatSettledBeforeTheRun) {
  testing::TempHome home;
  auto file = home.write("r/a/SKILL.md", "x");
  FileDigests fresh;
  const auto before = scan_fingerprint({home.path() / "r"}, &fresh);
  EXPECT_EQ(fresh.size(), 0u);
  home.write("r/a/SKILL.md", "y");
  EXPECT_NE(scan_fingerprint({home.path() / "r"}, &fresh), before);
  FileDigests settled(std::chrono::nanoseconds(0));
  (void)scan_fingerprint({home.path() / "r"}, &settled);
  EXPECT_EQ(settled.size(), 1u);
}

}  // namespace
}  // namespace corvantis
