// The scan spreads its file work over threads; whatever the number of
// threads, the fingerprint, the records, their order and the index text must
// be byte for byte those of a run on one thread.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "skills/custom_folders.h"
#include "skills/dir_walk.h"
#include "skills/fingerprint.h"
#include "skills/parallel.h"
#include "skills/scan.h"
#include "skills/scan_cache.h"
#include "support/fake_app.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

std::string skill_text(const std::string& name) {
  return "---\nname: " + name + "\ndescription: about " + name + "\n---\nbody\n";
}

// Enough skills in every place that each thread gets a share, with every
// kind of entry whose handling could depend on order: one file reached
// through two rows and through two paths, fallback and loose Markdown,
// unreadable text, equal names in several places, git and skills-folder
// labels, and a custom folder overlapping a built-in root.
void build_tree(const testing::TempHome& home) {
  const char* places[] = {".agents/skills", ".claude/skills", ".codex/skills", "clawd/skills",
                          "work/repo/tools", "work/plain/skills"};
  for (int i = 0; i < 240; ++i) {
    const std::string place = places[i % 6];
    // Names repeat across places, some differing only in case or accents.
    std::string name = (i % 5 == 0 ? "Skill-" : i % 7 == 0 ? "Éclair-" : "skill-") + std::to_string(i % 40);
    const std::string folder = place + "/s" + std::to_string(i);
    if (i % 11 == 0 && place[0] == '.') {
      home.write(folder + "/README.md", skill_text(name));  // fallback Markdown
    } else if (i % 13 == 0 && place[0] == '.') {
      home.write(place + "/loose-" + std::to_string(i) + ".md", skill_text(name));
    } else if (i % 17 == 0) {
      home.write(folder + "/SKILL.md", "---\nname: bad\xff\n---\n");  // not UTF-8: no record
    } else {
      home.write(folder + "/SKILL.md", skill_text(name));
      if (i % 3 == 0) home.write(folder + "/nested/deeper/SKILL.md", skill_text(name + "-nested"));
    }
  }
  home.write("work/repo/.git/HEAD", "ref\n");
  fs::create_directory_symlink(home.path() / ".agents/skills/s6", home.path() / ".claude/skills/linked");
  fs::create_directories(home.path() / ".openclaw");
  fs::create_directory_symlink(home.path() / "clawd/skills", home.path() / ".openclaw/plugin-skills");
  fs::create_directories(home.path() / "work/plain/skills/s999");
  fs::create_symlink(home.path() / ".codex/skills/s2/SKILL.md", home.path() / "work/plain/skills/s999/SKILL.md");
}

struct ScanOutcome {
  std::string fingerprint;
  std::string fingerprint_with_digests;  // every file's digest kept from a run before
  std::vector<DiscoveredSkill> all;
  std::string index_text;
  std::vector<DiscoveredSkill> folder;
};

ScanOutcome scan_with_threads(const testing::FakeApp& app, const fs::path& home, unsigned threads) {
  set_scan_thread_limit(threads);
  ScanOutcome out;
  out.fingerprint = scan_fingerprint(authorized_roots(app));
  FileDigests digests(std::chrono::nanoseconds(0));  // every file written before the run has settled
  (void)scan_fingerprint(authorized_roots(app), &digests);
  EXPECT_GT(digests.size(), 200u);
  out.fingerprint_with_digests = scan_fingerprint(authorized_roots(app), &digests);
  out.all = scan_all(app);
  out.index_text = scan_cache_to_text({out.fingerprint, out.all}).value();
  out.folder = scan_folder(home / "work").value();
  set_scan_thread_limit(0);
  return out;
}

TEST(ParallelFor, RunsEachIndexOnceAndPassesAFailureToTheCaller) {
  set_scan_thread_limit(8);
  std::vector<std::atomic<int>> runs(5000);
  parallel_for(runs.size(), [&](size_t i) { runs[i].fetch_add(1); });
  for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
  EXPECT_THROW(parallel_for(5000,
                            [](size_t i) {
                              if (i == 4321) throw std::runtime_error("out of memory");
                            }),
               std::runtime_error);
  set_scan_thread_limit(0);
}

TEST(ScanInParallel, GivesWhatOneThreadGivesByteForByte) {
  testing::TempHome home;
  build_tree(home);
  testing::FakeApp app{home.path()};
  ASSERT_TRUE(set_custom_folders(app, {{(home.path() / "work").string(), std::nullopt},
                                       {(home.path() / ".agents").string(), "overlap"}}));
  const ScanOutcome serial = scan_with_threads(app, home.path(), 1);
  ASSERT_GT(serial.all.size(), 200u);
  ASSERT_GT(serial.folder.size(), 60u);
  EXPECT_EQ(serial.fingerprint_with_digests, serial.fingerprint);
  // However a record's canonical path was found, it is the file's own.
  for (const auto& skill : serial.all) EXPECT_EQ(skill.id, fs::canonical(skill.path).string()) << skill.path;
  for (unsigned threads : {2u, 8u}) {
    SCOPED_TRACE(threads);
    const ScanOutcome parallel = scan_with_threads(app, home.path(), threads);
    EXPECT_EQ(parallel.fingerprint, serial.fingerprint);
    EXPECT_EQ(parallel.fingerprint_with_digests, serial.fingerprint);
    EXPECT_EQ(parallel.all, serial.all);
    EXPECT_EQ(parallel.index_text, serial.index_text);
    EXPECT_EQ(parallel.folder, serial.folder);
  }
}

// One file reached through many paths in one folder keeps the path that the
// folder walk meets first, however many threads walk the folder.
TEST(ScanInParallel, KeepsThePathTheFolderWalkMeetsFirst) {
  testing::TempHome home;
  const fs::path folder = home.path() / "lib";
  const fs::path real = home.write("lib/real/SKILL.md", skill_text("shared"));
  for (int i = 0; i < 40; ++i) {
    const fs::path place = folder / ("p" + std::to_string(i)) / (i % 2 ? "deep/er" : "");
    fs::create_directories(place);
    fs::create_symlink(real, place / "SKILL.md");
  }
  std::string first;
  walk_dir(
      folder, pruning_walk(8),
      [&](const WalkEntry& entry) {
        if (entry.name != "SKILL.md") return true;
        first = entry.path.string();
        return false;
      },
      [](const fs::path&) {});
  for (unsigned threads : {1u, 8u}) {
    set_scan_thread_limit(threads);
    auto skills = scan_folder(folder, "x");
    set_scan_thread_limit(0);
    ASSERT_TRUE(skills.ok());
    ASSERT_EQ(skills->size(), 1u);
    EXPECT_EQ(skills->front().path, first) << threads;
  }
}

}  // namespace
}  // namespace corvantis
