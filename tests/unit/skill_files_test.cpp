/*
 * Exercises read_skill, save_skill and move_skill against a temporary home laid out by PdfHome. It
 * checks both what each call returns and that refused or failed calls leave the tree exactly as a
 * snapshot recorded it. Each test builds a fresh Fixture and arranges files, links, permissions or
 * custom folders, then compares outcome strings. Sync order is observed through the recorder's
 * sync_events plus an optional sync_probe, consulted at each sync and reset to nullptr once the
 * call under test returns. Tests that need two users or a second file system skip when the
 * environment lacks them.
 */
#include "skills/skill_files.h"

#include <cstdlib>

#include <csignal>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "skills/custom_folders.h"
#include "skills/scan_cache.h"
#include "support/child_process.h"
#include "support/fake_app.h"
#include "support/pdf_home.h"
#include "support/sync_recorder.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using testing::count_names_containing;
using testing::snapshot;

// Adds two helpers to PdfHome. folders installs a custom folder list and fails the test if it is
// refused. text returns one file's entry from a snapshot of its parent, the "file <mode>
// <content>" string that the save tests compare against.
struct Fixture : testing::PdfHome {
  void folders(const std::vector<CustomFolder>& list) { ASSERT_TRUE(set_custom_folders(app, list).ok()); }
  std::string text(const fs::path& p) const { return testing::snapshot(p.parent_path())[p.filename().string()]; }
};

// Collapses a Status into "ok" or its error text, so every expectation compares a single string;
// the Result overload below does the same for valued results.
std::string outcome(const Status& s) { return s ? "ok" : s.error(); }
template <class T>
std::string outcome(const Result<T>& r) {
  return r ? "ok" : r.error();
}

TEST(SkillFiles, EveryOperationPassesOnThePathGuardsRefusal) {
  Fixture f;
  f.home.write(".claude/skills/loose/other.md", "fallback skill file");
  f.home.write(".claude/skills/lower/skill.md", "lower case");
  f.home.write("outside/SKILL.md", "not in a root");
  // The four paths cover a name other than SKILL.md, a lowercase skill.md (so the name match is
  // case-sensitive), a SKILL.md that does not exist, and a file outside every root.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {f.claude / "loose/other.md", "o caminho não aponta para um arquivo SKILL.md"},
      {f.claude / "lower/skill.md", "o caminho não aponta para um arquivo SKILL.md"},
      {f.claude / "missing/SKILL.md", "SKILL.md não encontrado"},
      {f.home.path() / "outside/SKILL.md", "caminho fora das raízes de skills autorizadas"},
  };
  const auto before = snapshot(f.home.path());
  // Every operation, including both move modes, must return the guard's exact message for each
  // path.
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(outcome(read_skill(f.app, path)), error) << path;
    EXPECT_EQ(outcome(save_skill(f.app, path, "x")), error) << path;
    EXPECT_EQ(outcome(move_skill(f.app, path, "Global", Duplicate::No)), error) << path;
    EXPECT_EQ(outcome(move_skill(f.app, path, "Global", Duplicate::Yes)), error) << path;
  }
  // No refused call may create, change or remove anything under the home.
  EXPECT_EQ(snapshot(f.home.path()), before);
}

TEST(SkillFiles, ReadsTheTextOfTheFileOrOfItsLinkTarget) {
  Fixture f;
  EXPECT_EQ(*read_skill(f.app, f.pdf()), "---\nname: pdf\n---\n");
  // Reading follows links at both levels: a SKILL.md that is itself a symlink, and one reached
  // through a symlinked skill folder, both yield the target's text.
  fs::create_directories(f.global / "linked");
  fs::create_symlink(f.pdf(), f.global / "linked/SKILL.md");
  EXPECT_EQ(*read_skill(f.app, f.global / "linked/SKILL.md"), "---\nname: pdf\n---\n");
  fs::create_directory_symlink(f.claude / "pdf", f.global / "pdf-link");
  EXPECT_EQ(*read_skill(f.app, f.global / "pdf-link/SKILL.md"), "---\nname: pdf\n---\n");
}

TEST(SkillFiles, RefusesToReadTextThatIsNotUtf8OrAFileItCannotOpen) {
  Fixture f;
  // A byte that does not form valid UTF-8 must be refused with the stream's error rather than
  // returned.
  f.home.write(".claude/skills/bin/SKILL.md", "caf\xe9\n");
  EXPECT_EQ(outcome(read_skill(f.app, f.claude / "bin/SKILL.md")), "read failed: stream did not contain valid UTF-8");

  // The home is handed to an unprivileged user and the file's bits are cleared, so the open fails
  // with a permission error even when the suite runs as root.
  testing::give_to_plain_user(f.home.path());
  fs::permissions(f.pdf(), fs::perms::none);
  EXPECT_EQ(testing::as_plain_user([&] { return outcome(read_skill(f.app, f.pdf())); }),
            "read failed: Permission denied");
}

TEST(SkillFiles, SavesTheContentExactlyWithDefaultBitsAndNoTemporaryFile) {
  Fixture f;
  // The file starts as 0600, so the check can tell that save writes a new file with default bits
  // rather than keeping the old ones.
  fs::permissions(f.pdf(), fs::perms::owner_read | fs::perms::owner_write);
  // Carriage-return line ends, a multibyte sequence and the empty string must all come back byte
  // for byte.
  for (const std::string& content : {std::string("a\r\nb\r\n\xef\xbb\xbftail"), std::string()}) {
    ASSERT_TRUE(save_skill(f.app, f.pdf(), content).ok());
    // 420 is 0644 written in octal.
    EXPECT_EQ(f.text(f.pdf()), "file 420 " + content) << "0666 less the umask 022";
    // The save goes through a temporary whose name contains .tmp-; none may remain after success.
    EXPECT_EQ(count_names_containing(f.claude / "pdf", ".tmp-"), 0);
  }
}

TEST(SkillFiles, SavesThroughALinkedSkillFileIntoItsTarget) {
  Fixture f;
  fs::create_directories(f.global / "linked");
  const fs::path link = f.global / "linked/SKILL.md";
  fs::create_symlink(f.pdf(), link);
  // The link's target receives the text, while the link itself stays a symlink.
  ASSERT_TRUE(save_skill(f.app, link, "new text").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(f.text(f.pdf()), "file 420 new text");
  // No temporary may be left in the link's own folder either.
  EXPECT_EQ(count_names_containing(f.global / "linked", ".tmp-"), 0);
}

TEST(SkillFiles, SyncsTheNewContentBeforeItReplacesTheFile) {
  Fixture f;
  testing::sync_events().clear();
  // The probe runs at each sync and returns the visible file's current entry, showing what readers
  // would see at that moment.
  testing::sync_probe() = [&](const std::string&) { return f.text(f.pdf()); };
  ASSERT_TRUE(save_skill(f.app, f.pdf(), "saved").ok());
  testing::sync_probe() = nullptr;
  const auto& events = testing::sync_events();
  ASSERT_EQ(events.size(), 2u);
  // The first sync is of the temporary, .SKILL.md.tmp- plus the process id, in the skill folder,
  // while the visible file still holds the old text.
  EXPECT_EQ(events[0].path, (f.claude / "pdf" / (".SKILL.md.tmp-" + std::to_string(::getpid()))).string());
  EXPECT_EQ(events[0].probe, "file 420 ---\nname: pdf\n---\n") << "synced before the rename";
  EXPECT_EQ(events[1].path, (f.claude / "pdf").string()) << "and its folder after it";
  EXPECT_EQ(events[1].probe, "file 420 saved");
}

TEST(SkillFiles, AFailedSaveLeavesTheFileAndNoTemporaryFile) {
  Fixture f;
  const auto before = snapshot(f.home.path());
  // with_file_size_limit caps writes at 100 bytes, so writing 10000 fails with EFBIG; the snapshot
  // check then shows the original kept and the temporary removed.
  const std::string big(10000, 'x');
  EXPECT_EQ(testing::with_file_size_limit(100, [&] { return outcome(save_skill(f.app, f.pdf(), big)); }),
            "write failed: File too large");
  EXPECT_EQ(snapshot(f.home.path()), before);

  // Staging a refused rename needs root, to chown files to uid 0 and then act as the plain user.
  if (!testing::running_as_root()) GTEST_SKIP() << "a refused rename is staged with two users";
  // In a sticky folder a user may write files but not replace another user's.
  const fs::path sticky = f.claude / "sticky";
  f.home.write(".claude/skills/sticky/SKILL.md", "root's");
  testing::give_to_plain_user(f.home.path());
  ASSERT_EQ(::chown(sticky.c_str(), 0, 0), 0);
  ASSERT_EQ(::chown((sticky / "SKILL.md").c_str(), 0, 0), 0);
  // On a root-owned, world-writable sticky folder the plain user can create the temporary, but
  // renaming it over root's file fails with EPERM, and the temporary must still be cleaned up.
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(sticky / "SKILL.md", fs::perms::all);
  const auto staged = snapshot(f.home.path());
  EXPECT_EQ(testing::as_plain_user([&] { return outcome(save_skill(f.app, sticky / "SKILL.md", "mine")); }),
            "rename failed: Operation not permitted");
  EXPECT_EQ(snapshot(f.home.path()), staged);
}

TEST(SkillFiles, MovesTheWholeFolderIntoALabelledRoot) {
  Fixture f;
  // A relative symlink inside the skill must arrive as a link with the same target text, not as a
  // copy of run.sh.
  fs::create_symlink("run.sh", f.claude / "pdf/scripts/alias");
  const auto content = snapshot(f.claude / "pdf");
  auto moved = move_skill(f.app, f.pdf(), "Global", Duplicate::No);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(*moved, (f.global / "pdf/SKILL.md").string());
  // A move removes the source folder and returns the SKILL.md path in the destination root.
  EXPECT_FALSE(fs::exists(f.claude / "pdf"));
  EXPECT_EQ(snapshot(f.global / "pdf"), content) << "links and modes travel unchanged";
}

TEST(SkillFiles, DuplicatesWithPermissionBitsAndFreshTimes) {
  Fixture f;
  // Unusual bits on a script and a SKILL.md dated two days back show that a duplicate keeps modes
  // but gives the copies current modification times.
  fs::permissions(f.claude / "pdf/scripts/run.sh", fs::perms::owner_all | fs::perms::group_read);
  fs::last_write_time(f.pdf(), fs::file_time_type::clock::now() - std::chrono::hours(48));
  auto copy = move_skill(f.app, f.pdf(), "Global", Duplicate::Yes);
  ASSERT_TRUE(copy.ok()) << copy.error();
  EXPECT_EQ(*copy, (f.global / "pdf/SKILL.md").string());
  EXPECT_EQ(snapshot(f.global / "pdf"), snapshot(f.claude / "pdf"));
  EXPECT_GT(fs::last_write_time(f.global / "pdf/SKILL.md"), fs::last_write_time(f.pdf()));
}

// The copy is built under a hidden name, every file and folder of it synced,
// before one rename shows it under the skill's name.
TEST(SkillFiles, ADuplicateIsSyncedWholeBeforeItAppears) {
  Fixture f;
  // The hidden staging folder is named .pdf.tmp- plus the process id, beside the destination.
  const fs::path temp = f.global / (".pdf.tmp-" + std::to_string(::getpid()));
  testing::sync_events().clear();
  // The probe records whether pdf is already visible in the destination at each sync.
  testing::sync_probe() = [&](const std::string&) { return fs::exists(f.global / "pdf") ? "shown" : "hidden"; };
  auto copy = move_skill(f.app, f.pdf(), "Global", Duplicate::Yes);
  testing::sync_probe() = nullptr;
  ASSERT_TRUE(copy.ok()) << copy.error();
  std::set<std::string> synced_hidden;
  const auto& events = testing::sync_events();
  ASSERT_FALSE(events.empty());
  // Every sync but the last must happen while the copy is hidden, and together those syncs must
  // cover exactly the copy's folders and files.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].probe, "hidden") << events[i].path;
    synced_hidden.insert(events[i].path);
  }
  EXPECT_EQ(synced_hidden, (std::set<std::string>{temp.string(), (temp / "SKILL.md").string(),
                                                  (temp / "scripts").string(), (temp / "scripts/run.sh").string()}));
  EXPECT_EQ(events.back().path, f.global.string()) << "the new entry is synced last";
  EXPECT_EQ(events.back().probe, "shown");
  EXPECT_EQ(snapshot(f.global), snapshot(f.claude)) << "nothing temporary is left";
}

// A duplicate killed part-way (kill -9 as soon as anything of it shows in
// the destination) must leave no half skill under the skill's name: nothing
// there, or the whole copy; the next duplicate then ends with the whole copy
// alone in the destination.
TEST(SkillFiles, ADuplicateKilledPartWayLeavesNoHalfSkill) {
  Fixture f;
  const std::string block(64 * 1024, 'x');
  // Two hundred files of 64 KiB each make the copy slow enough for the parent to catch it
  // part-way.
  for (int i = 0; i < 200; ++i) f.home.write(".claude/skills/pdf/data/" + std::to_string(i) + ".bin", block);
  const auto whole = snapshot(f.claude / "pdf");

  // The child runs the duplicate and leaves with _exit, so it runs no exit handlers or destructors
  // inherited from the test process.
  const pid_t child = ::fork();
  if (child == 0) {
    (void)move_skill(f.app, f.pdf(), "Global", Duplicate::Yes);
    ::_exit(0);
  }
  int status = 0;
  pid_t reaped = 0;
  // Busy-waits until something appears in the destination or the child ends; waitpid with WNOHANG
  // returns 0 while the child is still running.
  while (fs::is_empty(f.global) && (reaped = ::waitpid(child, &status, WNOHANG)) == 0) {
  }
  // If the child was still running when the destination changed, it is killed outright and then
  // reaped.
  if (reaped == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }

  // Any skill the scan reports under the destination must already be the whole copy.
  for (const auto& skill : scan_skills(f.app)) {
    if (skill.path.starts_with(f.global.string())) {
      EXPECT_EQ(snapshot(f.global / "pdf"), whole) << skill.path;
    }
  }
  if (fs::exists(f.global / "pdf")) {
    EXPECT_EQ(snapshot(f.global / "pdf"), whole) << "a half copy in place";
  }
  // A second duplicate either completes or is refused because pdf exists. Either way the
  // destination must end holding only pdf, whole, so no hidden staging folder survives the kill.
  const std::string again = outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::Yes));
  EXPECT_TRUE(again == "ok" || again == "já existe em " + (f.global / "pdf").string()) << again;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(f.global)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"pdf"});
  EXPECT_EQ(snapshot(f.global / "pdf"), whole);
}

TEST(SkillFiles, ResolvesProjectFoldersAndCustomFolderIdsToTheirSkillsFolder) {
  Fixture f;
  fs::create_directories(f.home.path() / "work/proj/.agents/skills");
  fs::create_directories(f.home.path() / "work/proj/skills");
  fs::create_directories(f.home.path() / "lib/skills");
  // lib-link is a symlink to lib placed inside work, so naming its skills folder reaches lib's
  // skills through a link.
  fs::create_directory_symlink(f.home.path() / "lib", f.home.path() / "work/lib-link");
  // Work gets a label; lib has none (nullopt).
  f.folders({{(f.home.path() / "work").string(), "Work"}, {(f.home.path() / "lib").string(), std::nullopt}});

  // A project folder holding both .agents/skills and skills resolves to .agents/skills.
  auto into_project = move_skill(f.app, f.pdf(), (f.home.path() / "work/proj").string(), Duplicate::Yes);
  ASSERT_TRUE(into_project.ok()) << into_project.error();
  EXPECT_EQ(*into_project, (f.home.path() / "work/proj/.agents/skills/pdf/SKILL.md").string());

  // Named through a link, the result is still the canonical place.
  auto through_link = move_skill(f.app, f.pdf(), (f.home.path() / "work/lib-link/skills").string(), Duplicate::Yes);
  ASSERT_TRUE(through_link.ok()) << through_link.error();
  EXPECT_EQ(*through_link, (f.home.path() / "lib/skills/pdf/SKILL.md").string());

  // The earlier copy is removed, so the move by id (folder: plus the path) does not meet an
  // existing pdf.
  fs::remove_all(f.home.path() / "lib/skills/pdf");
  auto by_id = move_skill(f.app, f.pdf(), "folder:" + (f.home.path() / "lib").string(), Duplicate::No);
  ASSERT_TRUE(by_id.ok()) << by_id.error();
  EXPECT_EQ(*by_id, (f.home.path() / "lib/skills/pdf/SKILL.md").string());
}

TEST(SkillFiles, MovesALinkedSkillAtItsTargetLeavingTheLinkDangling) {
  Fixture f;
  fs::create_directories(f.home.path() / ".cursor/skills");
  fs::create_directory_symlink(f.claude / "pdf", f.home.path() / ".cursor/skills/pdf");
  // The move acts on the link's target folder: the real folder goes to Global, and the cursor link
  // stays behind pointing at nothing.
  auto moved = move_skill(f.app, f.home.path() / ".cursor/skills/pdf/SKILL.md", "Global", Duplicate::No);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_TRUE(fs::exists(f.global / "pdf/SKILL.md"));
  EXPECT_FALSE(fs::exists(f.claude / "pdf"));
  EXPECT_TRUE(fs::is_symlink(f.home.path() / ".cursor/skills/pdf"));
}

// The folder that travels is the one holding the link's target, never the
// link's own folder; a duplicate leaves the link working.
TEST(SkillFiles, CarriesTheTargetFolderOfALinkedSkillFile) {
  struct Case {
    const char* what;
    bool linked_folder;  // else a linked SKILL.md in a folder of its own
    Duplicate duplicate;
  };
  const std::vector<Case> cases = {
      {"a linked SKILL.md, moved", false, Duplicate::No},
      {"a linked SKILL.md, duplicated", false, Duplicate::Yes},
      {"a linked skill folder, duplicated", true, Duplicate::Yes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const fs::path cursor = f.home.path() / ".cursor/skills";
    fs::path link;
    if (c.linked_folder) {
      fs::create_directories(cursor);
      link = cursor / "pdf-link";
      fs::create_directory_symlink(f.claude / "pdf", link);
    } else {
      fs::create_directories(cursor / "pdf-link");
      link = cursor / "pdf-link/SKILL.md";
      fs::create_symlink(f.pdf(), link);
    }
    const auto content = snapshot(f.claude / "pdf");
    // The same path, pdf-link/SKILL.md, is used in both layouts, reached through either a linked
    // folder or a linked file.
    auto carried = move_skill(f.app, cursor / "pdf-link/SKILL.md", "Global", c.duplicate);
    ASSERT_TRUE(carried.ok()) << carried.error();
    EXPECT_EQ(*carried, (f.global / "pdf/SKILL.md").string());
    EXPECT_EQ(snapshot(f.global / "pdf"), content);
    EXPECT_TRUE(fs::is_symlink(link));
    // A duplicate leaves the target in place, so the link still resolves.
    EXPECT_EQ(fs::exists(link), c.duplicate == Duplicate::Yes) << "a move leaves the link dangling";
    EXPECT_EQ(fs::exists(f.claude / "pdf"), c.duplicate == Duplicate::Yes);
  }
}

// Every refusal of a move or duplicate leaves the whole home as it was.
TEST(SkillFiles, RefusedMovesAndDuplicatesChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> arrange;
    std::function<std::string(Fixture&)> destination;
    std::string error;  // "{target}" stands for the full target path; compared as a prefix
  };
  const std::vector<Case> cases = {
      {"a destination that is nothing", [](Fixture&) {}, [](Fixture&) { return std::string("Nowhere"); },
       "nenhuma pasta de skills encontrada em Nowhere (esperado skills/ ou .agents/skills/)"},
      {"a label whose folder does not exist yet", [](Fixture&) {}, [](Fixture&) { return std::string("Codex"); },
       "destino fora das pastas autorizadas"},
      {"a project folder outside the roots",
       [](Fixture& f) { fs::create_directories(f.home.path() / "proj/skills"); },
       [](Fixture& f) { return (f.home.path() / "proj").string(); }, "destino fora das pastas autorizadas"},
      {"a custom folder that is a file",
       [](Fixture& f) {
         // A custom folder naming a plain file inside the Global root must be refused as not a
         // folder.
         f.home.write(".agents/skills/notes.txt", "n");
         f.folders({{(f.global / "notes.txt").string(), std::nullopt}});
       },
       [](Fixture& f) { return "folder:" + (f.global / "notes.txt").string(); }, "destino não é uma pasta"},
      {"the root that holds it", [](Fixture&) {}, [](Fixture&) { return std::string("Claude Code"); },
       "a skill já está neste destino"},
      {"a folder of that name", [](Fixture& f) { fs::create_directories(f.global / "pdf"); },
       [](Fixture&) { return std::string("Global"); }, "já existe em {target}"},
      {"a file of that name", [](Fixture& f) { f.home.write(".agents/skills/pdf", "f"); },
       [](Fixture&) { return std::string("Global"); }, "já existe em {target}"},
      {"a link of that name", [](Fixture& f) { fs::create_directory_symlink(f.home.path(), f.global / "pdf"); },
       [](Fixture&) { return std::string("Global"); }, "já existe em {target}"},
  };
  for (const auto& c : cases) {
    // Each refusal is checked for both move and duplicate, each time with a fresh fixture.
    for (auto duplicate : {Duplicate::No, Duplicate::Yes}) {
      SCOPED_TRACE(std::string(c.what) + (duplicate == Duplicate::Yes ? " (duplicate)" : " (move)"));
      Fixture f;
      c.arrange(f);
      const auto before = snapshot(f.home.path());
      std::string error = c.error;
      // Replaces the 8-character placeholder with this fixture's Global/pdf path before the full
      // comparison.
      if (auto at = error.find("{target}"); at != std::string::npos) {
        error.replace(at, 8, (f.global / "pdf").string());
      }
      EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), c.destination(f), duplicate)), error);
      EXPECT_EQ(snapshot(f.home.path()), before);
    }
  }
}

TEST(SkillFiles, ADanglingLinkAtTheTargetFailsTheMoveWithTheSystemsErrorAndStays) {
  Fixture f;
  // With a dangling link named pdf in Global, the move fails with the system's "Not a directory"
  // and the duplicate with "File exists", and the link stays.
  fs::create_symlink(f.home.path() / "missing", f.global / "pdf");
  const auto before = snapshot(f.home.path());
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::No)), "mover falhou: Not a directory");
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::Yes)), "duplicar falhou: File exists");
  EXPECT_EQ(snapshot(f.home.path()), before);
}

TEST(SkillFiles, RefusesToDuplicateALinkInsideButMovesIt) {
  Fixture f;
  f.home.write(".claude/skills/pdf/deep/er/file", "x");
  // A symlink three levels down stops the duplicate, which reports the link's full path; the move
  // carries it along unchanged.
  fs::create_symlink("file", f.claude / "pdf/deep/er/link");
  const auto before = snapshot(f.home.path());
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::Yes)),
            "duplicar falhou: skill contém symlink (não suportado em mover/duplicar): " +
                (f.claude / "pdf/deep/er/link").string());
  EXPECT_EQ(snapshot(f.home.path()), before) << "the partial copy is gone";
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::No)), "ok");
  EXPECT_TRUE(fs::is_symlink(f.global / "pdf/deep/er/link"));
}

TEST(SkillFiles, RefusesToDuplicateASkillIntoItself) {
  Fixture f;
  // A skills folder inside pdf makes pdf itself a project folder, so that destination would lie
  // inside the source.
  f.home.write(".claude/skills/pdf/skills/notes.txt", "n");
  const auto before = snapshot(f.home.path());
  const std::string inside = (f.claude / "pdf").string();  // a project folder whose skills folder is inside
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), inside, Duplicate::Yes)),
            "duplicar falhou: o destino fica dentro da própria skill");
  // The move is not pre-checked; the system refuses moving a folder into itself with EINVAL.
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), inside, Duplicate::No)), "mover falhou: Invalid argument");
  EXPECT_EQ(snapshot(f.home.path()), before);
}

TEST(SkillFiles, RemovesAPartialCopyWhenAFileCannotBeRead) {
  Fixture f;
  // run.sh is made unreadable and the call runs as the plain user, so the copy fails midway; the
  // snapshot shows that the partial copy was removed.
  fs::permissions(f.claude / "pdf/scripts/run.sh", fs::perms::none);
  testing::give_to_plain_user(f.home.path());
  const auto before = snapshot(f.home.path());
  EXPECT_EQ(testing::as_plain_user([&] { return outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::Yes)); }),
            "duplicar falhou: Permission denied");
  EXPECT_EQ(snapshot(f.home.path()), before);
}

// A file read only through others' bits keeps those bits in its copy, which
// its new owner may then not open; the copy is still synced and put in place.
TEST(SkillFiles, DuplicatesAFileItsUserReadsOnlyThroughOthersBits) {
  if (!testing::running_as_root()) GTEST_SKIP() << "a file of another owner is staged with two users";
  Fixture f;
  testing::give_to_plain_user(f.home.path());
  const fs::path run = f.claude / "pdf/scripts/run.sh";
  // Owning run.sh by uid 0 with only others_read stages the case described above.
  ASSERT_EQ(::chown(run.c_str(), 0, 0), 0);
  fs::permissions(run, fs::perms::others_read);
  EXPECT_EQ(testing::as_plain_user([&] { return outcome(move_skill(f.app, f.pdf(), "Global", Duplicate::Yes)); }),
            "ok");
  EXPECT_EQ(snapshot(f.global / "pdf"), snapshot(f.claude / "pdf"));
}

TEST(SkillFiles, AMoveAcrossFileSystemsFailsAndChangesNothing) {
  Fixture f;
  // Skips unless /dev/shm exists and sits on a different device from the home, compared through
  // st_dev.
  struct stat home_st {}, shm_st {};
  if (::stat("/dev/shm", &shm_st) != 0 || ::stat(f.home.path().c_str(), &home_st) != 0 ||
      home_st.st_dev == shm_st.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer.
  std::string pattern = "/dev/shm/corvantis-test-XXXXXX";
  const fs::path other = ::mkdtemp(pattern.data());
  fs::create_directories(other / "skills");
  f.folders({{other.string(), "Other"}});
  const auto before = snapshot(f.home.path());
  // A move across devices fails with EXDEV rather than falling back to a copy, and the destination
  // skills folder stays empty.
  EXPECT_EQ(outcome(move_skill(f.app, f.pdf(), "folder:" + other.string(), Duplicate::No)),
            "mover falhou: Invalid cross-device link");
  EXPECT_EQ(snapshot(f.home.path()), before);
  EXPECT_TRUE(fs::is_empty(other / "skills"));
  // The folder lies outside the home, so it is removed here by hand.
  fs::remove_all(other);
}

// A SKILL.md lying directly in a root makes the root its "skill folder":
// moving or copying that would carry every other skill of the root along.
TEST(SkillFiles, RefusesToMoveOrDuplicateARootAsASkillFolder) {
  Fixture f;
  // Two cases follow: a SKILL.md directly in the Claude root, and one in projects/.claude, a
  // folder that holds a root registered as a custom folder.
  f.home.write(".claude/skills/SKILL.md", "loose");
  f.home.write("projects/.claude/SKILL.md", "a folder above a root");
  f.home.write("projects/.claude/skills/inner/SKILL.md", "inner");
  f.folders({{(f.home.path() / "projects").string(), std::nullopt},
             {(f.home.path() / "projects/.claude/skills").string(), std::nullopt}});
  const auto before = snapshot(f.home.path());
  for (const fs::path& skill : {f.claude / "SKILL.md", f.home.path() / "projects/.claude/SKILL.md"}) {
    for (auto duplicate : {Duplicate::No, Duplicate::Yes}) {
      EXPECT_EQ(outcome(move_skill(f.app, skill, "Global", duplicate)),
                "a pasta desta skill é uma raiz de skills (ou contém uma): mover ou duplicar levaria junto todas "
                "as skills dela")
          << skill;
    }
  }
  EXPECT_EQ(snapshot(f.home.path()), before);
}

}  // namespace
}  // namespace corvantis
