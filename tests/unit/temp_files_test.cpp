#include "skills/temp_files.h"

#include <cerrno>
#include <csignal>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "skills/inventory.h"
#include "skills/installer.h"
#include "skills/removal.h"
#include "skills/scan_cache.h"
#include "skills/skill_files.h"
#include "skills/skill_listing.h"
#include "support/fake_app.h"
#include "support/pdf_home.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"
#include "support/zip_inspect.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped: what a temporary of a
// process killed earlier carries.
pid_t dead_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(::kill(child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  return child;
}

std::string with_pid(const std::string& prefix, pid_t pid) { return prefix + std::to_string(pid); }

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(TempFiles, RecognisesOnlyTheExactNamesOfItsTemporaries) {
  using K = TempKind;
  const struct {
    const char* name;
    TempKind kind;
    std::optional<pid_t> owner;
  } cases[] = {
      {".SKILL.md.tmp-4242", K::File, 4242},      // a save
      {"pdf-tools.zip.tmp-4242", K::File, 4242},  // a ZIP copy
      {".cache.zip.tmp-7", K::File, 7},           // the ZIP copy of a hidden folder
      {".pdf-tools.tmp-4242", K::Folder, 4242},   // an install or a duplicate
      {".my skill.tmp-1", K::Folder, 1},
      {".pdf-tools.tmp-4242", K::File, std::nullopt},  // a file under a folder's name
      {"pdf-tools.zip.tmp-4242", K::Folder, std::nullopt},
      {"SKILL.md.tmp-4242", K::File, std::nullopt},
      {".README.md.tmp-4242", K::File, std::nullopt},
      {".skill-index.tmp-4242", K::File, std::nullopt},
      {".zip.tmp-4242", K::File, std::nullopt},
      {"pdf-tools.tmp-4242", K::Folder, std::nullopt},
      {"..tmp-4242", K::Folder, std::nullopt},
      {".SKILL.md.tmp-", K::File, std::nullopt},
      {".SKILL.md.tmp-04242", K::File, std::nullopt},
      {".SKILL.md.tmp-0", K::File, std::nullopt},
      {".SKILL.md.tmp--1", K::File, std::nullopt},
      {".SKILL.md.tmp-42a", K::File, std::nullopt},
      {".SKILL.md.tmp-4242 ", K::File, std::nullopt},
      {".SKILL.md.tmp-99999999999", K::File, std::nullopt},
      {".pdf.tmp-4242.bak", K::Folder, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_owner(c.name, c.kind), c.owner) << c.name;
}

TEST(TempFiles, TheBuildFolderOfANameThatIsNotTextIsStillHiddenText) {
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(temporary_folder_name("pdf"), ".pdf.tmp-" + pid);
  EXPECT_EQ(temporary_folder_name("caf\xe9"), ".caf\xef\xbf\xbd.tmp-" + pid);
  EXPECT_TRUE(is_temporary(temporary_folder_name("caf\xe9"), TempKind::Folder));
}

// Only an exact temporary name, on an entry of its own kind, of a process
// that no longer runs, is removed: a running process (this one, the first
// process of the system) keeps its temporaries, and nothing else is touched.
TEST(TempFiles, SweepingRemovesOnlyTheTemporariesOfProcessesThatEnded) {
  testing::TempHome home;
  const fs::path folder = home.path() / "root";
  const pid_t dead = dead_pid();
  const std::string me = std::to_string(::getpid());
  const std::string gone = std::to_string(dead);
  for (const std::string& file : {".SKILL.md.tmp-" + gone, "old.zip.tmp-" + gone, ".SKILL.md.tmp-" + me,
                                  std::string(".SKILL.md.tmp-1"), "SKILL.md.tmp-" + gone, ".SKILL.md.tmp-0" + gone,
                                  ".kept.tmp-" + gone, std::string("notes.txt")}) {
    home.write(fs::path("root") / file, "x");
  }
  home.write(fs::path("root") / (".half.tmp-" + gone) / "SKILL.md", "half");
  home.write(fs::path("root") / (".half.tmp-" + gone) / "scripts/run.sh", "half");
  home.write(fs::path("root") / (".busy.tmp-" + me) / "SKILL.md", "mine");
  fs::create_directories(folder / ("kept.zip.tmp-" + gone));
  home.write("elsewhere/keep.txt", "kept");
  fs::create_directory_symlink(home.path() / "elsewhere", folder / (".linked.tmp-" + gone));

  sweep_stale_temporaries(folder);

  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{".SKILL.md.tmp-" + me, ".SKILL.md.tmp-1", "SKILL.md.tmp-" + gone,
                                   ".SKILL.md.tmp-0" + gone, ".kept.tmp-" + gone, "notes.txt", ".busy.tmp-" + me,
                                   "kept.zip.tmp-" + gone, ".linked.tmp-" + gone}));
  EXPECT_TRUE(fs::exists(home.path() / "elsewhere/keep.txt"));
}

struct Home : testing::PdfHome {

  // Leaves in `folder` what processes killed part-way leave: a save's file,
  // a ZIP copy's file and a half-built skill folder, once by a process that
  // ended and once by one that still runs. Returns the names of both sets.
  std::pair<std::set<std::string>, std::set<std::string>> leave_temporaries(const fs::path& folder) const {
    std::set<std::string> stale, live;
    for (auto [pid, names] : {std::pair{dead_pid(), &stale}, std::pair{pid_t{1}, &live}}) {
      const std::string save = with_pid(".SKILL.md.tmp-", pid), zip = with_pid("old.zip.tmp-", pid),
                        build = with_pid(".half.tmp-", pid);
      home.write(folder / save, "half a save");
      home.write(folder / zip, "PK half an archive");
      home.write(folder / build / "SKILL.md", "---\nname: half\n---\n");
      *names = {save, zip, build};
    }
    return {stale, live};
  }
};

std::string outcome(const Status& s) { return s ? "ok" : s.error(); }
template <class T>
std::string outcome(const Result<T>& r) {
  return r ? "ok" : r.error();
}

// Every write into a folder first clears what killed processes left there.
TEST(TempFiles, EveryWriteRemovesTheStaleTemporariesOfItsFolder) {
  const struct {
    const char* what;
    std::function<fs::path(Home&)> folder;
    std::function<std::string(Home&)> write;
  } cases[] = {
      {"a save, in the skill folder", [](Home& h) { return h.claude / "pdf"; },
       [](Home& h) { return outcome(save_skill(h.app, h.pdf(), "saved")); }},
      {"an archived removal, beside the folder", [](Home& h) { return h.claude; },
       [](Home& h) { return outcome(remove_skill(h.app, h.pdf(), Archive::Yes)); }},
      {"a duplicate, in the destination", [](Home& h) { return h.global; },
       [](Home& h) { return outcome(move_skill(h.app, h.pdf(), "Global", Duplicate::Yes)); }},
      {"a move, in the destination", [](Home& h) { return h.global; },
       [](Home& h) { return outcome(move_skill(h.app, h.pdf(), "Global", Duplicate::No)); }},
      {"a move, in the folder that moves", [](Home& h) { return h.claude / "pdf"; },
       [](Home& h) { return outcome(move_skill(h.app, h.pdf(), "Global", Duplicate::No)); }},
      {"an install, in the destination", [](Home& h) { return h.global; },
       [](Home& h) { return outcome(install_skill(h.app, "Global", "new", "---\nname: new\n---\n", {})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Home h;
    const auto [stale, live] = h.leave_temporaries(c.folder(h));
    ASSERT_EQ(c.write(h), "ok");
    // The moved folder is found where it landed.
    const fs::path folder = fs::exists(c.folder(h)) ? c.folder(h) : h.global / "pdf";
    const auto left = names_in(folder);
    for (const auto& name : stale) EXPECT_EQ(left.count(name), 0u) << name;
    for (const auto& name : live) EXPECT_EQ(left.count(name), 1u) << name;
  }
}

// Leftovers of processes that may still run stay, but nothing takes them for
// a skill, an orphan, a file of the skill or a part of its copies.
TEST(TempFiles, NoTemporaryIsTakenForTheUsersData) {
  Home h;
  h.leave_temporaries(h.claude);
  h.leave_temporaries(h.claude / "pdf");
  h.leave_temporaries(h.claude / "pdf/scripts");

  // Hidden names keep half-built folders out of the scan and the orphan search.
  const auto skills = scan_skills(h.app);
  ASSERT_EQ(skills.size(), 1u);
  EXPECT_EQ(skills[0].path, h.pdf().string());
  const auto report = diagnose_inventory(h.app);
  EXPECT_EQ(report.total_skills, 1u);
  EXPECT_TRUE(report.orphans.empty());

  auto listed = list_skill_files(h.app, h.pdf().string());
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::vector<std::string> paths;
  for (const auto& entry : *listed) paths.push_back(entry.rel_path);
  EXPECT_EQ(paths, (std::vector<std::string>{"scripts", "SKILL.md", "scripts/run.sh"}));

  const std::set<std::string> skill_files = {"SKILL.md", "scripts", "scripts/run.sh"};
  auto copy = move_skill(h.app, h.pdf(), "Global", Duplicate::Yes);
  ASSERT_TRUE(copy.ok()) << copy.error();
  std::set<std::string> copied;
  for (const auto& [path, what] : testing::snapshot(h.global / "pdf")) copied.insert(path);
  EXPECT_EQ(copied, skill_files);

  ASSERT_EQ(outcome(remove_skill(h.app, h.pdf(), Archive::Yes)), "ok");
  std::set<std::string> archived;
  const auto zip = testing::inspect_zip(h.claude / "pdf.zip");
  for (const auto& e : zip["entries"]) archived.insert(e["name"].get<std::string>());
  EXPECT_EQ(archived, (std::set<std::string>{"SKILL.md", "scripts/run.sh"})) << zip.dump();
}

}  // namespace
}  // namespace corvantis
