/*
 * Checks write_zip_copy, which archives a skill folder into a numbered ".zip" beside it, and the
 * naming and DOS-time helpers it uses. Each test builds a folder in a temporary home, reads the
 * result back through inspect_zip as JSON, and checks entry names, order, method, mode and time
 * stamp. The failure tests take a snapshot of the home before and after and require them to match,
 * so neither the temporary file nor a partial copy may remain. FarTimeZone keeps TZ far from UTC
 * wherever a time stamp is checked, so a local-time stamp would show.
 */
#include "skills/zip_archive.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"
#include "support/zip_inspect.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using testing::count_names_containing;
using testing::hex;
using testing::inspect_zip;
using testing::snapshot;

// A time zone far from UTC, so a copy stamped in local time would show.
class FarTimeZone {
 public:
  FarTimeZone() {
    // had_ is kept apart from saved_ so that a TZ set to an empty value is restored as set, not
    // removed.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    had_ = std::getenv("TZ") != nullptr;
    ::setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14
    ::tzset();
  }
  // Restores or removes TZ and calls tzset again, so later tests see the original zone.
  ~FarTimeZone() {
    if (had_) ::setenv("TZ", saved_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// Reads inspect_zip's [year, month, day, hour, minute, second] array. For [2024, 2, 29, ...],
// tm_year is 124 and tm_mon is 1. timegm reads the fields as UTC whatever TZ says.
std::time_t utc_of(const nlohmann::json& date_time) {
  std::tm tm{};
  tm.tm_year = date_time[0].get<int>() - 1900;
  tm.tm_mon = date_time[1].get<int>() - 1;
  tm.tm_mday = date_time[2].get<int>();
  tm.tm_hour = date_time[3].get<int>();
  tm.tm_min = date_time[4].get<int>();
  tm.tm_sec = date_time[5].get<int>();
  return ::timegm(&tm);
}

TEST(ZipArchive, WritesEveryRegularFileDeflatedWithMode644AndOneUtcTime) {
  testing::TempHome home;
  FarTimeZone zone;
  const fs::path folder = home.path() / "pdf-tools";
  home.write("pdf-tools/SKILL.md", "---\nname: pdf\n---\nbody\n");
  home.write("pdf-tools/scripts/run.sh", "#!/bin/sh\necho hi\n");
  // The script is made 0740, yet its entry must still show 0644.
  fs::permissions(folder / "scripts/run.sh", fs::perms::owner_all | fs::perms::group_read);
  home.write("pdf-tools/empty.txt", "");
  home.write("pdf-tools/.env", "SECRET=1\n");
  home.write("pdf-tools/.git/config", "[core]\n");
  home.write("pdf-tools/node_modules/m/index.js", "x");

  // The call is bracketed by wall-clock times so the shared stamp can be checked against them.
  const std::time_t before = std::time(nullptr);
  auto copy = write_zip_copy(folder);
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(*copy, home.path() / "pdf-tools.zip");
  EXPECT_EQ(count_names_containing(home.path(), ".tmp-"), 0);
  EXPECT_TRUE(fs::exists(folder)) << "writing the copy never touches the folder";

  auto zip = inspect_zip(*copy);
  ASSERT_FALSE(zip.contains("error")) << zip.dump();
  EXPECT_TRUE(zip["bad"].is_null());
  std::map<std::string, std::string> contents;
  std::set<std::string> stamps;
  for (const auto& e : zip["entries"]) {
    contents[e["name"]] = e["content"];
    // Content comes back hex-encoded. Even the empty file must use DEFLATE, not stored.
    EXPECT_EQ(e["method"], 8) << e["name"] << " is DEFLATE, empty files too";
    EXPECT_EQ(e["mode"], 0100644) << e["name"];
    EXPECT_EQ(e["system"], 3) << "Unix attributes";
    EXPECT_EQ(e["extra"], "") << "no ZIP64 or other extra field";
    EXPECT_EQ(e["local_extra"], 0);
    stamps.insert(e["date_time"].dump());
    const std::time_t stamped = utc_of(e["date_time"]);
    // The two-second slack allows for DOS time keeping only even seconds, which rounds the stamp
    // down below before.
    EXPECT_GE(stamped, before - 2);
    EXPECT_LE(stamped, after);
  }
  EXPECT_EQ(stamps.size(), 1u) << "one time for every entry";
  // Dot files, .git and node_modules are all included; nothing is filtered by name.
  EXPECT_EQ(contents, (std::map<std::string, std::string>{
                          {"SKILL.md", hex("---\nname: pdf\n---\nbody\n")},
                          {"scripts/run.sh", hex("#!/bin/sh\necho hi\n")},
                          {"empty.txt", ""},
                          {".env", hex("SECRET=1\n")},
                          {".git/config", hex("[core]\n")},
                          {"node_modules/m/index.js", hex("x")},
                      }));
}

// Entries must follow the directory listing order, with a subfolder's files placed where the
// subfolder appears, not sorted by name.
TEST(ZipArchive, PutsEachSubfolderContentRightAfterItInListingOrder) {
  testing::TempHome home;
  const fs::path folder = home.path() / "tool";
  home.write("tool/a/one", "1");
  home.write("tool/a/b/two", "2");
  home.write("tool/z", "3");
  home.write("tool/c/three", "4");
  auto copy = write_zip_copy(folder);
  ASSERT_TRUE(copy.ok()) << copy.error();

  // The expected order is the file system's own listing order, depth first.
  std::vector<std::string> expected;
  // Walks depth first in directory_iterator order, recursing the moment a folder is listed, which
  // is the order the archive must copy.
  std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& dir, const std::string& prefix) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string name = prefix + entry.path().filename().string();
      if (entry.is_directory()) walk(entry.path(), name + "/");
      else expected.push_back(name);
    }
  };
  walk(folder, "");
  const auto zip = inspect_zip(*copy);
  std::vector<std::string> names;
  for (const auto& e : zip["entries"]) names.push_back(e["name"]);
  EXPECT_EQ(names, expected);
}

TEST(ZipArchive, NamesEntriesAsUtf8WithSlashes) {
  struct Case {
    std::string file;
    std::string entry;
  };
  // Each case runs in its own home, so the folder holds exactly one file. The last case expects
  // the invalid byte to become the three-byte UTF-8 encoding of U+FFFD.
  const std::vector<Case> cases = {
      {"a\\b", "a/b"},                      // a backslash in a name is a separator in the archive
      {"sub/c\\d\\e", "sub/c/d/e"},
      {"ação.md", "ação.md"},
      {std::string("bad\xff") + "name", "bad\xEF\xBF\xBDname"},  // invalid UTF-8 becomes U+FFFD
  };
  for (const auto& c : cases) {
    testing::TempHome home;
    home.write("tool/" + c.file, "x");
    auto copy = write_zip_copy(home.path() / "tool");
    ASSERT_TRUE(copy.ok()) << copy.error();
    auto zip = inspect_zip(*copy);
    ASSERT_EQ(zip["entries"].size(), 1u) << zip.dump();
    EXPECT_EQ(zip["entries"][0]["name"], c.entry);
  }
}

// Folders, links to folders, dangling links and FIFOs are skipped silently, leaving only SKILL.md.
// A link to a regular file is an error instead; see the next test.
TEST(ZipArchive, LeavesOutFoldersLinksToFoldersDanglingLinksAndPipes) {
  testing::TempHome home;
  const fs::path folder = home.path() / "tool";
  home.write("tool/SKILL.md", "s");
  fs::create_directories(folder / "empty/deeper");
  home.write("elsewhere/file", "outside");
  fs::create_directory_symlink(home.path() / "elsewhere", folder / "to-folder");
  fs::create_symlink(home.path() / "missing", folder / "dangling");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);

  auto copy = write_zip_copy(folder);
  ASSERT_TRUE(copy.ok()) << copy.error();
  auto zip = inspect_zip(*copy);
  ASSERT_EQ(zip["entries"].size(), 1u) << zip.dump();
  EXPECT_EQ(zip["entries"][0]["name"], "SKILL.md");
}

// A tree of empty folders yields zero entries but still a valid archive, not a failure.
TEST(ZipArchive, WritesAValidEmptyArchiveForAFolderOfEmptyFolders) {
  testing::TempHome home;
  fs::create_directories(home.path() / "tool/a/b");
  fs::create_directories(home.path() / "tool/c");
  auto copy = write_zip_copy(home.path() / "tool");
  ASSERT_TRUE(copy.ok()) << copy.error();
  auto zip = inspect_zip(*copy);
  ASSERT_FALSE(zip.contains("error")) << zip.dump();
  EXPECT_TRUE(zip["entries"].empty());
}

// Every failure leaves the folder as it was and nothing beside it.
TEST(ZipArchive, FailsWithItsTextAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::function<void(const testing::TempHome&)> arrange;
    std::string error;
  };
  // A link is refused even when it targets a file inside the folder. "a/b" and "a\b" map to the
  // same entry name. 4294967296 is one more than the largest 32-bit size, which only ZIP64 could
  // store. Errors are matched by prefix only.
  const std::vector<Case> cases = {
      {"a link to a regular file",
       [](const testing::TempHome& home) {
         home.write("target.txt", "t");
         fs::create_symlink(home.path() / "target.txt", home.path() / "tool/sub/link");
       },
       "não é permitido arquivar symlinks dentro da skill"},
      {"a link to a file inside the folder itself",
       [](const testing::TempHome& home) { fs::create_symlink("SKILL.md", home.path() / "tool/again.md"); },
       "não é permitido arquivar symlinks dentro da skill"},
      {"two files with one entry name",
       [](const testing::TempHome& home) {
         home.write("tool/a/b", "1");
         home.write("tool/a\\b", "2");
       },
       "ZIP: "},
      {"a file too large for an entry without ZIP64",
       [](const testing::TempHome& home) {
         // Sparse: takes no room, and is refused before it is read.
         fs::resize_file(home.write("tool/big.bin", ""), 4294967296ull);
       },
       "escrever ZIP: Large file option has not been set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempHome home;
    // SKILL.md and the sub folder exist before arrange runs, so the first case can place its link
    // in sub.
    home.write("tool/SKILL.md", "s");
    fs::create_directories(home.path() / "tool/sub");
    c.arrange(home);
    const auto before = snapshot(home.path());
    auto copy = write_zip_copy(home.path() / "tool");
    ASSERT_FALSE(copy.ok());
    EXPECT_EQ(copy.error().substr(0, c.error.size()), c.error);
    // An unchanged snapshot shows the temporary file was removed and no copy was left.
    EXPECT_EQ(snapshot(home.path()), before);
  }
}

TEST(ZipArchive, FailsOnAnUnreadableFileAndLeavesNothingBehind) {
  testing::TempHome home;
  home.write("tool/SKILL.md", "s");
  const fs::path secret = home.write("tool/secret", "s");
  // The tree is handed to a plain user and the copy runs as that user, so the cleared permission
  // bits actually stop the read.
  testing::give_to_plain_user(home.path());
  fs::permissions(secret, fs::perms::none);
  const auto before = snapshot(home.path());
  std::string error = testing::as_plain_user([&] {
    auto copy = write_zip_copy(home.path() / "tool");
    return copy.ok() ? std::string("ok") : copy.error();
  });
  EXPECT_EQ(error, "ler arquivo: Permission denied");
  EXPECT_EQ(snapshot(home.path()), before);
}

TEST(ZipArchive, FailsOnAFullDiskAndLeavesNothingBehind) {
  testing::TempHome home;
  std::string noise;
  std::uint32_t x = 12345;
  // A linear congruential sequence, keeping the top byte of each step, gives 20000 bytes that
  // deflate cannot squeeze under the 4096-byte file size limit, so the write must fail.
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  home.write("tool/SKILL.md", noise);  // does not compress below the limit
  const auto before = snapshot(home.path());
  std::string error = testing::with_file_size_limit(4096, [&] {
    auto copy = write_zip_copy(home.path() / "tool");
    return copy.ok() ? std::string("ok") : copy.error();
  });
  EXPECT_EQ(error, "escrever ZIP: File too large");
  EXPECT_EQ(snapshot(home.path()), before);
}

TEST(ZipArchive, ReportsATemporaryFileThatCannotBeCreated) {
  testing::TempHome home;
  home.write("root/tool/SKILL.md", "s");
  testing::give_to_plain_user(home.path());
  // The parent becomes read and execute only, so the temporary file beside the copy cannot be
  // created. The error names that step.
  fs::permissions(home.path() / "root", fs::perms::owner_read | fs::perms::owner_exec);
  std::string error = testing::as_plain_user([&] {
    auto copy = write_zip_copy(home.path() / "root/tool");
    return copy.ok() ? std::string("ok") : copy.error();
  });
  EXPECT_EQ(error, "criar ZIP: Permission denied");
}

TEST(ZipArchive, NeverReplacesAnEarlierCopy) {
  testing::TempHome home;
  home.write("tool.zip", "earlier copy");
  home.write("tool-2.zip", "another earlier copy");
  // A folder named tool-3.zip also blocks that number, so the first free name is tool-4.zip.
  fs::create_directory(home.path() / "tool-3.zip");
  home.write("tool/SKILL.md", "new");
  auto copy = write_zip_copy(home.path() / "tool");
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(*copy, home.path() / "tool-4.zip");
  // "file 420" is a regular file with mode 0644, written in decimal, and its original text, so the
  // earlier copies are untouched.
  EXPECT_EQ(testing::snapshot(home.path())["tool.zip"], "file 420 earlier copy");
  EXPECT_EQ(testing::snapshot(home.path())["tool-2.zip"], "file 420 another earlier copy");
  EXPECT_EQ(inspect_zip(*copy)["entries"][0]["content"], hex("new"));
  EXPECT_EQ(count_names_containing(home.path(), ".tmp-"), 0);
}

TEST(ZipArchive, NamesTheCopyByReplacingTheFolderExtension) {
  struct Case {
    const char* folder;
    unsigned n;
    const char* copy;
  };
  // Only the last extension is replaced: "a.b.c" becomes "a.b.zip", and ".cache" has no extension
  // so it keeps its whole name. n of 1 adds nothing, and a higher n adds "-n" before ".zip".
  const std::vector<Case> cases = {
      {"/r/pdf-tools", 1, "/r/pdf-tools.zip"}, {"/r/my.skill", 1, "/r/my.zip"}, {"/r/a.b.c", 1, "/r/a.b.zip"},
      {"/r/.cache", 1, "/r/.cache.zip"},       {"/r/pdf-tools", 2, "/r/pdf-tools-2.zip"},
      {"/r/my.skill", 3, "/r/my-3.zip"},       {"/r/.cache", 2, "/r/.cache-2.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(zip_copy_path(c.folder, c.n), fs::path(c.copy)) << c.folder;
  const std::string pid = std::to_string(::getpid());
  // The temporary name is the first copy name plus ".tmp-" and the process id.
  EXPECT_EQ(zip_temp_path("/r/pdf-tools"), fs::path("/r/pdf-tools.zip.tmp-" + pid));
  EXPECT_EQ(zip_temp_path("/r/my.skill"), fs::path("/r/my.zip.tmp-" + pid));
}

// The date packs (year - 1980) << 9, month << 5 and day, and the time packs hour << 11, minute <<
// 5 and seconds / 2. For 13:45:31, 31 / 2 = 15. Outside 1980 to 2107, both fall back to 1980-01-01
// 00:00:00.
TEST(ZipArchive, StampsDosTimeInUtcAndFallsBackOutsideItsRange) {
  struct Case {
    const char* when;
    std::time_t t;
    std::uint16_t date;
    std::uint16_t time;
  };
  // Year offset 0, month 1, day 1.
  constexpr std::uint16_t kFirstDay = (0 << 9) | (1 << 5) | 1;
  const std::vector<Case> cases = {
      {"1980-01-01 00:00:00", 315532800, kFirstDay, 0},
      {"1979-12-31 23:59:59", 315532799, kFirstDay, 0},
      {"the epoch", 0, kFirstDay, 0},
      {"2024-02-29 13:45:31 (odd second rounds down)", 1709214331, (44 << 9) | (2 << 5) | 29,
       (13 << 11) | (45 << 5) | 15},
      {"2107-12-31 23:59:59", 4354819199, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {"2108-01-01 00:00:00", 4354819200, kFirstDay, 0},
  };
  // The zone is set before converting, so any use of local time would move these fields.
  FarTimeZone zone;
  for (const auto& c : cases) {
    auto dos = dos_date_time_utc(c.t);
    EXPECT_EQ(dos.date, c.date) << c.when;
    EXPECT_EQ(dos.time, c.time) << c.when;
  }
}

}  // namespace
}  // namespace corvantis
