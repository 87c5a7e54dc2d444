/*
 * Checks remove_skill and remove_orphan. Each test builds a Fixture home holding the pdf-tools
 * skill under the Claude Code root, removes it with or without an archive, and compares snapshots,
 * ZIP contents from inspect_zip, and sync events. With Archive::Yes the folder is first zipped
 * beside itself, through a temporary file that is synced and renamed into place, and only then
 * deleted. Any refusal or archive failure must leave the home unchanged, with no ZIP or temporary
 * file left behind.
 */
#include "skills/removal.h"

#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "skills/custom_folders.h"
#include "support/child_process.h"
#include "support/fake_app.h"
#include "support/sync_recorder.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"
#include "support/zip_inspect.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using testing::count_names_containing;
using testing::inspect_zip;
using testing::snapshot;

// A home whose Claude Code folder holds the skill pdf-tools.
struct Fixture {
  testing::TempHome home;
  testing::FakeApp app{home.path()};
  fs::path claude = home.path() / ".claude/skills";

  Fixture() {
    home.write(".claude/skills/pdf-tools/SKILL.md", "---\nname: pdf\n---\n");
    home.write(".claude/skills/pdf-tools/scripts/run.sh", "#!/bin/sh\n");
  }
  // remove_skill is given the SKILL.md file and removes the folder that holds it.
  fs::path pdf() const { return claude / "pdf-tools/SKILL.md"; }
  // An ASSERT failure inside this helper returns from the helper only; the calling test keeps
  // running.
  void folders(const std::vector<CustomFolder>& list) { ASSERT_TRUE(set_custom_folders(app, list).ok()); }
};

// Folds a Status into "ok" or its error text so that each expectation compares a single string.
std::string outcome(const Status& s) { return s ? "ok" : s.error(); }

// Collects entry names as a set so that ZIP order does not matter.
std::set<std::string> entry_names(const fs::path& archive) {
  std::set<std::string> names;
  const auto zip = inspect_zip(archive);
  for (const auto& e : zip["entries"]) names.insert(e["name"].get<std::string>());
  return names;
}

TEST(Removal, RemovesTheSkillFolderAndLinksInsideItAsLinks) {
  Fixture f;
  f.home.write("elsewhere/keep.txt", "kept");
  fs::create_directory_symlink(f.home.path() / "elsewhere", f.claude / "pdf-tools/linked-folder");
  fs::create_symlink(f.home.path() / "elsewhere/keep.txt", f.claude / "pdf-tools/linked-file");
  fs::create_symlink(f.home.path() / "missing", f.claude / "pdf-tools/dangling");
  ASSERT_EQ(outcome(remove_skill(f.app, f.pdf(), Archive::No)), "ok");
  // symlink_status is used so that a leftover link at the skill's place would still count as
  // existing. The link targets outside must survive, and a dangling link must not fail the
  // removal.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.claude / "pdf-tools")));
  EXPECT_EQ(snapshot(f.home.path() / "elsewhere")["keep.txt"], "file 420 kept");
  EXPECT_EQ(count_names_containing(f.claude, ".zip"), 0);
}

TEST(Removal, LeavesAZipCopyOfEveryFileBesideTheRemovedFolder) {
  Fixture f;
  fs::create_directories(f.claude / "pdf-tools/empty");
  ASSERT_EQ(outcome(remove_skill(f.app, f.pdf(), Archive::Yes)), "ok");
  EXPECT_FALSE(fs::exists(f.claude / "pdf-tools"));
  const auto zip = inspect_zip(f.claude / "pdf-tools.zip");
  // The empty folder adds no entry, so the ZIP holds only the two files.
  ASSERT_EQ(zip["entries"].size(), 2u) << zip.dump();
  EXPECT_EQ(entry_names(f.claude / "pdf-tools.zip"), (std::set<std::string>{"SKILL.md", "scripts/run.sh"}));
  for (const auto& e : zip["entries"]) {
    // Method 8 is deflate. Every entry has a regular-file 0644 mode and the same timestamp as the
    // first entry.
    EXPECT_EQ(e["method"], 8);
    EXPECT_EQ(e["mode"], 0100644);
    EXPECT_EQ(e["date_time"], zip["entries"][0]["date_time"]);
  }
  EXPECT_EQ(count_names_containing(f.claude, ".tmp-"), 0);
}

// The folder goes only once its copy has reached the disk, file and name.
TEST(Removal, SyncsTheCopyAndItsFolderBeforeDeletingTheSkill) {
  Fixture f;
  testing::sync_events().clear();
  testing::sync_probe() = [&](const std::string&) {
    return std::string(fs::exists(f.claude / "pdf-tools/SKILL.md") ? "skill present" : "skill gone");
  };
  ASSERT_EQ(outcome(remove_skill(f.app, f.pdf(), Archive::Yes)), "ok");
  testing::sync_probe() = nullptr;
  const auto& events = testing::sync_events();
  // Exactly two syncs happen, both while the skill still exists: the temporary ZIP file, then the
  // folder holding the renamed copy.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].path, (f.claude / ("pdf-tools.zip.tmp-" + std::to_string(::getpid()))).string());
  EXPECT_EQ(events[0].probe, "skill present");
  EXPECT_EQ(events[1].path, f.claude.string()) << "the folder holding the renamed copy";
  EXPECT_EQ(events[1].probe, "skill present");
  EXPECT_FALSE(fs::exists(f.claude / "pdf-tools"));
}

TEST(Removal, KeepsEveryEarlierCopyOfTheSameName) {
  Fixture f;
  f.home.write(".claude/skills/tool.old/SKILL.md", "old");
  f.home.write(".claude/skills/tool.new/SKILL.md", "new");
  f.home.write(".claude/skills/tool.newest/SKILL.md", "newest");
  for (const char* name : {"tool.old", "tool.new", "tool.newest"}) {
    // All three folder names share the base "tool" before the dot. Later copies become tool-2.zip
    // and tool-3.zip instead of overwriting, and the contents are compared as hex to show which
    // copy is which.
    ASSERT_EQ(outcome(remove_skill(f.app, f.claude / name / "SKILL.md", Archive::Yes)), "ok") << name;
  }
  const std::vector<std::pair<const char*, std::string>> copies = {
      {"tool.zip", "old"}, {"tool-2.zip", "new"}, {"tool-3.zip", "newest"}};
  for (const auto& [copy, content] : copies) {
    EXPECT_EQ(inspect_zip(f.claude / copy)["entries"][0]["content"], testing::hex(content)) << copy;
  }
  EXPECT_EQ(count_names_containing(f.claude, ".tmp-"), 0);
}

TEST(Removal, AFailedArchiveLeavesTheFolderAndNoFileBesideIt) {
  struct Case {
    const char* what;
    std::function<void(const Fixture&)> arrange;
    std::string error;
  };
  // Each failure must leave the skill folder and no file beside it. A link inside the skill is
  // refused when archiving. resize_file makes a file of 2^32 bytes, one more than a 32-bit ZIP
  // size field can hold, so writing the ZIP fails.
  const std::vector<Case> cases = {
      {"a link to a regular file",
       [](const Fixture& f) { fs::create_symlink(f.claude / "pdf-tools/SKILL.md", f.claude / "pdf-tools/scripts/l"); },
       "não é permitido arquivar symlinks dentro da skill"},
      {"a file too large for a plain ZIP entry",
       [](const Fixture& f) { fs::resize_file(f.home.write(".claude/skills/pdf-tools/big", ""), 4294967296ull); },
       "escrever ZIP: Large file option has not been set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.arrange(f);
    const auto before = snapshot(f.home.path());
    EXPECT_EQ(outcome(remove_skill(f.app, f.pdf(), Archive::Yes)), c.error);
    EXPECT_EQ(snapshot(f.home.path()), before);
  }
  // Without the archive the same link is simply deleted.
  Fixture f;
  // Without an archive the same inner link is simply deleted along with the folder.
  fs::create_symlink(f.pdf(), f.claude / "pdf-tools/scripts/l");
  EXPECT_EQ(outcome(remove_skill(f.app, f.pdf(), Archive::No)), "ok");
}

TEST(Removal, AnUnreadableFileFailsTheArchiveAndKeepsTheFolder) {
  Fixture f;
  // run.sh loses all permissions, and the removal runs as a plain user, so reading it for the
  // archive fails before anything is deleted.
  fs::permissions(f.claude / "pdf-tools/scripts/run.sh", fs::perms::none);
  testing::give_to_plain_user(f.home.path());
  const auto before = snapshot(f.home.path());
  EXPECT_EQ(testing::as_plain_user([&] { return outcome(remove_skill(f.app, f.pdf(), Archive::Yes)); }),
            "ler arquivo: Permission denied");
  EXPECT_EQ(snapshot(f.home.path()), before);
}

TEST(Removal, AFolderThatCannotBeListedStaysOutOfTheCopyAndFailsTheDeletion) {
  Fixture f;
  f.home.write(".claude/skills/pdf-tools/locked/secret", "s");
  testing::give_to_plain_user(f.home.path());
  // locked cannot be listed, so the ZIP is still written without its content, and deleting the
  // folder then fails partway.
  fs::permissions(f.claude / "pdf-tools/locked", fs::perms::none);
  EXPECT_EQ(testing::as_plain_user([&] { return outcome(remove_skill(f.app, f.pdf(), Archive::Yes)); }),
            "remover skill: Permission denied");
  const auto names = entry_names(f.claude / "pdf-tools.zip");
  EXPECT_EQ(names.count("locked/secret"), 0u);
  // Whatever was deleted is in the copy.
  for (const char* file : {"SKILL.md", "scripts/run.sh"}) {
    if (!fs::exists(f.claude / "pdf-tools" / file)) {
      EXPECT_EQ(names.count(file), 1u) << file;
    }
  }
  EXPECT_EQ(count_names_containing(f.claude, ".tmp-"), 0);
}

TEST(Removal, PassesOnThePathGuardsRefusalAndRemovesNothing) {
  Fixture f;
  f.home.write(".claude/skills/loose/other.md", "fallback skill file");
  f.home.write("outside/SKILL.md", "not in a root");
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {f.claude / "loose/other.md", "o caminho não aponta para um arquivo SKILL.md"},
      {f.claude / "pdf-tools/skill.md", "o caminho não aponta para um arquivo SKILL.md"},
      {f.claude / "missing/SKILL.md", "SKILL.md não encontrado"},
      {f.home.path() / "outside/SKILL.md", "caminho fora das raízes de skills autorizadas"},
  };
  const auto before = snapshot(f.home.path());
  for (const auto& [path, error] : cases) {
    // Every refusal from the path guard is passed on word for word in both archive modes, before
    // any archiving or deletion.
    for (auto archive : {Archive::No, Archive::Yes}) EXPECT_EQ(outcome(remove_skill(f.app, path, archive)), error);
  }
  EXPECT_EQ(snapshot(f.home.path()), before);
}

TEST(Removal, RemovesALinkedSkillAtItsTarget) {
  const std::vector<std::pair<const char*, std::function<fs::path(const Fixture&)>>> links = {
      {"a linked skill folder",
       [](const Fixture& f) {
         // Whether the folder or only SKILL.md is linked from .agents, the removal resolves to the
         // target under .claude. The ZIP lands beside that target, and the link is left behind,
         // now dangling.
         fs::create_directory_symlink(f.claude / "pdf-tools", f.home.path() / ".agents/skills/pdf-link");
         return f.home.path() / ".agents/skills/pdf-link";
       }},
      {"a linked SKILL.md",
       [](const Fixture& f) {
         fs::create_directories(f.home.path() / ".agents/skills/pdf-link");
         fs::create_symlink(f.pdf(), f.home.path() / ".agents/skills/pdf-link/SKILL.md");
         return f.home.path() / ".agents/skills/pdf-link/SKILL.md";
       }},
  };
  for (const auto& [what, arrange] : links) {
    SCOPED_TRACE(what);
    Fixture f;
    fs::create_directories(f.home.path() / ".agents/skills");
    const fs::path link = arrange(f);
    ASSERT_EQ(outcome(remove_skill(f.app, f.home.path() / ".agents/skills/pdf-link/SKILL.md", Archive::Yes)), "ok");
    EXPECT_FALSE(fs::exists(f.claude / "pdf-tools"));
    EXPECT_TRUE(fs::exists(f.claude / "pdf-tools.zip")) << "the copy lies beside the target";
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays, dangling";
    EXPECT_FALSE(fs::exists(link));
  }
}

// A SKILL.md lying directly in a root makes the root its "skill folder".
TEST(Removal, RefusesToDeleteARootAsASkillFolder) {
  Fixture f;
  f.home.write(".claude/skills/SKILL.md", "loose");
  f.home.write("projects/.claude/SKILL.md", "a folder above a root");
  f.home.write("projects/.claude/skills/inner/SKILL.md", "inner");
  f.home.write("projects/team/skills/shared/SKILL.md", "shared");
  // projects holds folders below it that are roots, and projects/.claude/skills and
  // projects/team/skills are roots themselves. Removing the loose root SKILL.md, or the SKILL.md
  // in the folder above a root, would delete every skill in that root, so both are refused in both
  // modes. remove_orphan refuses projects/team because it contains a root.
  f.folders({{(f.home.path() / "projects").string(), std::nullopt},
             {(f.home.path() / "projects/.claude/skills").string(), std::nullopt},
             {(f.home.path() / "projects/team/skills").string(), std::nullopt}});
  const auto before = snapshot(f.home.path());
  for (const fs::path& skill : {f.claude / "SKILL.md", f.home.path() / "projects/.claude/SKILL.md"}) {
    for (auto archive : {Archive::No, Archive::Yes}) {
      EXPECT_EQ(outcome(remove_skill(f.app, skill, archive)),
                "a pasta é uma raiz de skills (ou contém uma): remover apagaria junto todas as skills dela")
          << skill;
    }
  }
  EXPECT_EQ(outcome(remove_orphan(f.app, f.home.path() / "projects/team", Archive::No)),
            "a pasta é uma raiz de skills (ou contém uma): remover apagaria junto todas as skills dela");
  EXPECT_EQ(snapshot(f.home.path()), before);
}

TEST(Removal, RemovesOrphanFoldersAtAnyDepthBelowARoot) {
  Fixture f;
  f.home.write(".claude/skills/notes/README.md", "readme");
  f.home.write(".claude/skills/pdf-tools/old/data.txt", "d");
  // An orphan directly under a root is zipped as notes.zip holding README.md and then removed.
  ASSERT_EQ(outcome(remove_orphan(f.app, f.claude / "notes", Archive::Yes)), "ok");
  EXPECT_FALSE(fs::exists(f.claude / "notes"));
  EXPECT_EQ(entry_names(f.claude / "notes.zip"), (std::set<std::string>{"README.md"}));
  // A nested orphan given with a trailing slash is removed too, and the skill file beside it
  // stays.
  ASSERT_EQ(outcome(remove_orphan(f.app, f.claude / "pdf-tools/old/", Archive::No)), "ok");
  EXPECT_FALSE(fs::exists(f.claude / "pdf-tools/old"));
  EXPECT_TRUE(fs::exists(f.pdf()));
}

// Every refusal of an orphan removal leaves the whole home as it was.
TEST(Removal, RefusedOrphanRemovalsChangeNothing) {
  Fixture f;
  f.home.write(".claude/skills/notes/README.md", "readme");
  f.home.write(".claude/skills/file.txt", "a file");
  f.home.write("outside/orphan/x", "x");
  fs::create_directories(f.home.path() / ".agents/skills");
  fs::create_directory_symlink(f.claude / "notes", f.home.path() / ".agents/skills/notes-link");
  fs::create_directory_symlink(f.claude / "notes", f.claude / "notes-alias");
  struct Case {
    fs::path path;
    Archive archive;
    std::string error;
  };
  // In order: an empty path or "/"; a folder outside every root, or under a root that does not
  // exist; a missing folder; notes/.., which resolves to the root itself; a link in another root;
  // and a folder holding SKILL.md. A plain file fails only at deletion when not archiving, but is
  // refused up front when archiving. A link is refused when archiving because it has no content of
  // its own.
  const std::vector<Case> cases = {
      {"", Archive::No, "caminho de órfã inválido"},
      {"/", Archive::No, "caminho de órfã inválido"},
      {f.home.path() / "outside/orphan", Archive::No, "caminho fora das raízes autorizadas"},
      {f.claude / "gone/orphan", Archive::No, "caminho fora das raízes autorizadas"},
      {f.claude / "missing", Archive::No, "pasta inválida: No such file or directory"},
      {f.claude / "notes/..", Archive::No, "a pasta não é filha direta da raiz informada"},
      {f.home.path() / ".agents/skills/notes-link", Archive::No, "a pasta não é filha direta da raiz informada"},
      {f.claude / "pdf-tools", Archive::No, "a pasta contém um SKILL.md — use a remoção normal de skill"},
      {f.claude / "file.txt", Archive::No, "remover skill: Not a directory"},
      {f.claude / "file.txt", Archive::Yes, "o caminho não é uma pasta: nada a arquivar"},
      {f.claude / "notes-alias", Archive::Yes,
       "o caminho é um link simbólico: não há conteúdo próprio para arquivar (remova sem arquivar)"},
  };
  const auto before = snapshot(f.home.path());
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(remove_orphan(f.app, c.path, c.archive)), c.error) << c.path;
  }
  EXPECT_EQ(snapshot(f.home.path()), before);
  EXPECT_EQ(count_names_containing(f.claude, ".zip"), 0);
}

TEST(Removal, RemovesALinkToASiblingAsALinkNeverItsTarget) {
  Fixture f;
  f.home.write(".claude/skills/notes/README.md", "readme");
  fs::create_directory_symlink(f.claude / "notes", f.claude / "notes-alias");
  fs::create_directory_symlink(f.claude / "notes", f.claude / "notes-alias-2");
  // Removing a sibling link removes only the link, with or without a trailing slash, and the
  // target's README stays.
  ASSERT_EQ(outcome(remove_orphan(f.app, f.claude / "notes-alias", Archive::No)), "ok");
  ASSERT_EQ(outcome(remove_orphan(f.app, (f.claude / "notes-alias-2").string() + "/", Archive::No)), "ok");
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.claude / "notes-alias")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.claude / "notes-alias-2")));
  EXPECT_EQ(snapshot(f.claude / "notes")["README.md"], "file 420 readme");
}

}  // namespace
}  // namespace corvantis
