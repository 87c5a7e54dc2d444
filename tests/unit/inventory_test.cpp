/*
 * Checks the inventory diagnosis. name_issues groups discovered skills by lower-cased name and
 * labels each group duplicate or divergent. scan_orphans finds folders under skill roots with no
 * markdown file directly inside. orphan_roots gathers the roots to scan from built-in and custom
 * folders. diagnose_inventory combines all three on a fake app whose home is a temporary folder.
 * The report's JSON layout is fixed, and the threaded search must match the library walk and a
 * one-thread run.
 */
#include "skills/inventory.h"

#include "skills/dir_walk.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "skills/custom_folders.h"
#include "skills/dir_walk.h"
#include "skills/json_codec.h"
#include "skills/tool_roots.h"
#include "support/child_process.h"
#include "support/fake_app.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// Fills only the fields that name grouping reads (name, path, size and time), leaving the rest at
// their defaults.
DiscoveredSkill skill(std::string name, std::string path, std::uint64_t size, std::uint64_t mtime) {
  DiscoveredSkill s;
  s.name = std::move(name);
  s.path = std::move(path);
  s.size_bytes = size;
  s.mtime_ms = mtime;
  return s;
}

TEST(NameIssues, GroupsByFullLowerCaseNameAndJudgesBySizeAndTime) {
  struct Case {
    const char* what;
    std::vector<DiscoveredSkill> skills;
    std::vector<InventoryIssue> issues;
  } cases[] = {
      {"nothing", {}, {}},
      {"letter case only; a longer name stays out",
       {skill("Review", "/a", 10, 1), skill("Reviewer", "/b", 10, 1), skill("review", "/c", 10, 1)},
       {{"review", IssueKind::Duplicate, {"/a", "/c"}, 20, "/c"}}},
      {"final sigma and a letter with a two-character lower case",
       {skill("ΟΔΟΣ", "/a", 1, 1), skill("οδος", "/b", 1, 1), skill("İx", "/c", 1, 1), skill("i̇x", "/d", 1, 1)},
       {{"i̇x", IssueKind::Duplicate, {"/c", "/d"}, 2, "/d"}, {"οδος", IssueKind::Duplicate, {"/a", "/b"}, 2, "/b"}}},
      {"one copy differing in time",
       {skill("x", "/a", 100, 5), skill("x", "/b", 100, 9), skill("x", "/c", 100, 9)},
       {{"x", IssueKind::Divergent, {"/a", "/b", "/c"}, 300, "/c"}}},
      {"one copy differing in size, the newest first",
       {skill("x", "/a", 100, 9), skill("x", "/b", 100, 5), skill("x", "/c", 101, 5)},
       {{"x", IssueKind::Divergent, {"/a", "/b", "/c"}, 301, "/a"}}},
      {"one file reported twice", {skill("x", "/s", 7, 3), skill("x", "/s", 7, 3)},
       {{"x", IssueKind::Duplicate, {"/s", "/s"}, 14, "/s"}}},
      {"issues sorted by their bytes",
       {skill("é", "/1", 1, 1), skill("b", "/2", 1, 1), skill("É", "/3", 1, 1), skill("B", "/4", 1, 1),
        skill("a", "/5", 1, 1), skill("A", "/6", 1, 1)},
       {{"a", IssueKind::Duplicate, {"/5", "/6"}, 2, "/6"},
        {"b", IssueKind::Duplicate, {"/2", "/4"}, 2, "/4"},
        {"é", IssueKind::Duplicate, {"/1", "/3"}, 2, "/3"}}},
  };
  // Skills group only when their whole lower-cased names match, so "Reviewer" stays out. A group
  // whose copies share size and time is Duplicate; otherwise it is Divergent. size_bytes sums the
  // group, for example 100+100+101 = 301. canonical is the newest copy, and the last listed wins a
  // tie, so /c beats /b at time 9. The same path reported twice still forms a group. Issues sort
  // by the bytes of their names, so "a" and "b" precede "é".
  for (const auto& c : cases) EXPECT_EQ(name_issues(c.skills), c.issues) << c.what;
}

TEST(InventoryJson, WritesEveryRecordCompactlyWithItsKeysInOrder) {
  // The fields are total skills, total bytes, issues and orphans, and the compact dump must keep
  // that key order, which is why ordered_json is used.
  InventoryReport report{3, 300, {{"x", IssueKind::Divergent, {"/a", "/b"}, 200, "/b"}}, {{"/r/o", "/r", 12}}};
  nlohmann::ordered_json j = report;
  EXPECT_EQ(dump_compact(j).value(),
            R"({"total_skills":3,"total_bytes":300,"issues":[{"name":"x","kind":"divergent","locations":["/a","/b"],)"
            R"("size_bytes":200,"canonical":"/b"}],"orphans":[{"path":"/r/o","root":"/r","size_bytes":12}]})");
  // A reset canonical is written as null rather than left out, and each kind is written as a
  // lower-case word.
  report.issues[0].canonical.reset();
  report.issues[0].kind = IssueKind::Duplicate;
  nlohmann::ordered_json issue = report.issues[0];
  EXPECT_EQ(dump_compact(issue).value(),
            R"({"name":"x","kind":"duplicate","locations":["/a","/b"],"size_bytes":200,"canonical":null})");
}

struct OrphanTest : ::testing::Test {
  testing::TempHome home;
  testing::FakeApp app{home.path()};
  // Nothing is created here; each test writes only what it needs under the root.
  fs::path root = home.path() / ".claude/skills";

  // Paths are made relative to the home so that expectations do not depend on where the temporary
  // folder lives.
  std::vector<std::string> orphan_paths(const std::vector<OrphanEntry>& orphans) const {
    std::vector<std::string> out;
    for (const auto& o : orphans) out.push_back(fs::path(o.path).lexically_relative(home.path()).string());
    return out;
  }
  std::vector<std::string> root_paths(const std::vector<fs::path>& roots) const {
    std::vector<std::string> out;
    for (const auto& r : roots) out.push_back(r.lexically_relative(home.path()).string());
    return out;
  }
};

TEST_F(OrphanTest, FindsFoldersWithoutAnyMarkdownFileDirectlyInside) {
  home.write(".claude/skills/skill/SKILL.md", "x");
  home.write(".claude/skills/readme/README.md", "x");
  home.write(".claude/skills/upper/rules.MDC", "x");
  home.write(".claude/skills/markdown/notes.markdown", "12345");
  home.write(".claude/skills/pictures/a.png", "123");
  fs::create_directories(root / "empty");
  home.write(".claude/skills/nested/deeper/SKILL.md", "1234567");
  home.write(".claude/skills/nested/deeper/more/a.txt", "12");
  home.write(".claude/skills/.hidden/a.png", "x");
  home.write(".claude/skills/loose.txt", "x");
  fs::create_directories(root / "node_modules");
  fs::create_directories(root / "misnamed/SKILL.md");  // a folder, not a skill file
  // Only direct children of the root are judged, and hidden ones and loose files are skipped.
  // node_modules is still reported, and so is a folder whose only markdown file sits deeper
  // ("nested"). An upper-case .MDC file counts as markdown; a .markdown file and a folder named
  // SKILL.md do not. Results come sorted by path.
  auto orphans = scan_orphans({root});
  EXPECT_EQ(orphan_paths(orphans),
            (std::vector<std::string>{".claude/skills/empty", ".claude/skills/markdown", ".claude/skills/misnamed",
                                      ".claude/skills/nested", ".claude/skills/node_modules",
                                      ".claude/skills/pictures"}));
  // Sizes sum every file below the orphan: nested holds 7 + 2 = 9 bytes, and markdown holds its
  // single 5-byte file.
  EXPECT_EQ(orphans[1], (OrphanEntry{(root / "markdown").string(), root.string(), 5}));
  EXPECT_EQ(orphans[3].size_bytes, 9u);
  EXPECT_EQ(orphans[5].size_bytes, 3u);
}

TEST_F(OrphanTest, CountsALinkInsideByItsOwnLengthAndALinkedFolderByItsFiles) {
  auto big = home.write("elsewhere/big.bin", std::string(100000, 'x'));
  home.write("target-folder/a.txt", "1234");
  fs::create_directories(root / "with-link");
  fs::create_symlink(big, root / "with-link/big");
  fs::create_symlink(home.path() / "target-folder", root / "linked");
  fs::create_symlink(home.path() / "target-folder", root / "with-link/folder-link");
  // The top-level link "linked" is followed, so its size is the 4 bytes of a.txt. Inside
  // with-link, the file link counts only the length of its target path text, not the 100000-byte
  // file, and the folder link adds nothing.
  auto orphans = scan_orphans({root});
  ASSERT_EQ(orphans.size(), 2u);
  EXPECT_EQ(orphans[0], (OrphanEntry{(root / "linked").string(), root.string(), 4}));
  EXPECT_EQ(orphans[1].size_bytes, big.string().size());
}

// The folder can be entered but not listed. Ownership is handed to an unprivileged user and the
// scan runs as that user, because permission bits do not stop a privileged process. The folder is
// still reported, with size 0.
TEST_F(OrphanTest, ReportsAFolderThatCannotBeListedWithSizeZero) {
  home.write(".claude/skills/locked/SKILL.md.txt", "xx");
  fs::permissions(root / "locked", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  testing::give_to_plain_user(home.path());
  std::string seen = testing::as_plain_user([&] {
    std::string out;
    for (const auto& o : scan_orphans({root})) out += o.path + " " + std::to_string(o.size_bytes) + ";";
    return out;
  });
  EXPECT_EQ(seen, (root / "locked").string() + " 0;");
}

TEST_F(OrphanTest, ExaminesEachRootOnceHoweverItIsWrittenAndSkipsMissingOnes) {
  fs::create_directories(root / "empty");
  // The same root is written with a trailing slash and with a "." component, and the scan still
  // examines it once, under its plain form. A missing root adds nothing and raises no error.
  auto orphans = scan_orphans({root, root.string() + "/", root / "." / "", home.path() / "missing"});
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].root, root.string());
}

TEST_F(OrphanTest, LooksForSkillsFoldersBelowCustomFoldersDownToDepthFour) {
  for (const char* folder : {"p/skills/a", "p/skills/skills", "p/x/.agents/skills", "p/node_modules/skills", "p/.git/skills",
                             "p/a/b/c/skill/skills", "p/a/b/c/d/skills", "q/skill"}) {
    fs::create_directories(home.path() / folder);
  }
  home.write("p/file/skills", "a file is never a candidate");
  fs::create_symlink(home.path() / "q/skill", home.path() / "p/linked-skill");
  fs::create_symlink(home.path() / "p", home.path() / "link-to-p");
  // Built-in roots come first, then each custom folder in the order given. Below a custom folder,
  // folders named skill or skills are taken down to depth four, so p/a/b/c/skill is found and
  // p/a/b/c/d/skills is not. node_modules and .git are pruned, .agents is not, and a file named
  // skills never counts. A custom folder that is itself named skill or skills is a root, and the
  // given link path is kept rather than resolved.
  auto roots = orphan_roots({home.path() / "builtin"}, {{(home.path() / "p").string(), std::nullopt},
                                                         {(home.path() / "q/skill").string(), std::nullopt},
                                                         {(home.path() / "link-to-p/skills").string(), "s"}});
  auto found = root_paths(roots);
  // Walk order follows the file system's listing, so compare as sets per folder.
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found[0], "builtin");
  std::vector<std::string> below_p(found.begin() + 1, found.begin() + 5);
  std::sort(below_p.begin(), below_p.end());
  EXPECT_EQ(below_p,
            (std::vector<std::string>{"p/a/b/c/skill", "p/skills", "p/skills/skills", "p/x/.agents/skills"}));
  EXPECT_EQ(found[5], "q/skill");
  EXPECT_EQ(found[6], "link-to-p/skills");
  EXPECT_EQ(found[7], "link-to-p/skills/skills");
}

// The search lists folders its own way, and examines them on several
// threads: the roots must still come in the library walk's order, and the
// orphans must not depend on the number of threads.
TEST_F(OrphanTest, FasterSearchesGiveWhatTheWalkAndASingleThreadGive) {
  const fs::path p = home.path() / "p";
  for (int i = 0; i < 90; ++i) {
    const fs::path group = p / ("g" + std::to_string(i % 5)) / ("f" + std::to_string(i));
    // There are 90 project folders spread over five groups. Odd i gives skills/skills/x and even i
    // gives skill/y/skills. Every third i puts its second skills folder under .cache instead of
    // node_modules.
    fs::create_directories(group / (i % 2 ? "skills/skills/x" : "skill/y/skills"));
    fs::create_directories(group / (i % 3 ? "node_modules/skills" : ".cache/skills"));
  }
  fs::create_directory_symlink(p / "g1", p / "g0/linked");
  std::vector<fs::path> walked = {home.path() / "builtin"};
  // The reference walk uses the same depth limit. Its callback keeps every folder below the start
  // named skill or skills and returns true to continue, and walk errors are ignored.
  walk_dir(
      p, pruning_walk(4),
      [&](const WalkEntry& e) {
        if (e.depth > 0 && e.kind == EntryKind::Folder && (e.name == "skill" || e.name == "skills")) {
          walked.push_back(e.path);
        }
        return true;
      },
      [](const fs::path&) {});
  const auto roots = orphan_roots({home.path() / "builtin"}, {{p.string(), std::nullopt}});
  ASSERT_GT(roots.size(), 20u);
  // The faster search must return exactly these roots in exactly this order.
  EXPECT_EQ(roots, walked);

  for (int i = 0; i < 200; ++i) {
    const fs::path folder = root / ("f" + std::to_string(i));
    // Six shapes cycle: a top-level SKILL.md, an upper-case .MD note, SKILL.md only in a subfolder
    // (an orphan of i bytes), an empty folder, a link to the empty f3, and a png of i bytes.
    switch (i % 6) {
      case 0: home.write(folder / "SKILL.md", "x"); break;
      case 1: home.write(folder / "notes.MD", "x"); break;
      case 2: home.write(folder / "sub/SKILL.md", std::string(i, 'x')); break;
      case 3: fs::create_directories(folder); break;
      case 4: fs::create_directory_symlink(root / "f3", folder); break;
      default: home.write(folder / "a.png", std::string(i, 'x')); break;
    }
  }
  std::vector<fs::path> all = roots;
  all.push_back(root);
  const auto serial = scan_orphans(all, 1);
  ASSERT_GT(serial.size(), 100u);
  // Results, order included, must be identical whatever the thread count.
  for (unsigned threads : {2u, 4u, 8u}) EXPECT_EQ(scan_orphans(all, threads), serial) << threads << " threads";
}

TEST_F(OrphanTest, WithoutAHomeOnlyCustomFoldersAreSearched) {
  fs::create_directories(home.path() / ".agents/skills/orphan-a");
  fs::create_directories(home.path() / "mine/skills/orphan-b");
  ASSERT_TRUE(set_custom_folders(app, {{(home.path() / "mine").string(), std::nullopt}}).ok());
  ::unsetenv("HOME");
  auto report = diagnose_inventory(app);
  EXPECT_EQ(orphan_paths(report.orphans), (std::vector<std::string>{"mine/skills/orphan-b"}));
}

TEST_F(OrphanTest, DiagnosisCountsASkillReportedTwiceAndFindsOrphans) {
  home.write(".claude/skills/s/SKILL.md", "---\nname: S\n---\n");
  home.write(".agents/skills/t/SKILL.md", "---\nname: t\n---\n");
  fs::create_directories(home.path() / ".agents/skills/orphan/sub");
  // The custom folder repeats the Claude Code root with a trailing slash. Its one skill is
  // therefore reported twice, giving 3 skills of 16 bytes each and one Duplicate issue of 32
  // bytes.
  ASSERT_TRUE(set_custom_folders(app, {{root.string() + "/", std::nullopt}}).ok());
  auto report = diagnose_inventory(app);
  EXPECT_EQ(report.total_skills, 3u);
  EXPECT_EQ(report.total_bytes, 16u + 16u + 16u);
  ASSERT_EQ(report.issues.size(), 1u);
  EXPECT_EQ(report.issues[0].name, "s");
  EXPECT_EQ(report.issues[0].kind, IssueKind::Duplicate);
  EXPECT_EQ(report.issues[0].locations.size(), 2u);
  EXPECT_EQ(report.issues[0].size_bytes, 32u);
  // The orphan holds only an empty subfolder, and only the direct child of the root is reported,
  // not sub.
  EXPECT_EQ(orphan_paths(report.orphans), (std::vector<std::string>{".agents/skills/orphan"}));
}

TEST_F(OrphanTest, AnEmptyInventoryGivesZerosAndEmptyLists) {
  // An empty home must give a report equal to a default-constructed one.
  EXPECT_EQ(diagnose_inventory(app), InventoryReport{});
}

}  // namespace
}  // namespace corvantis
