/*
 * Checks install_skill and its helpers against a temporary home. Each fixture test builds a
 * destination, calls the installer through the install wrapper, and then checks the returned path
 * and the written files. Tree snapshots taken before and after show that refused or failed
 * installs change nothing. Sync ordering is watched through a probe hook that a test sets and
 * clears around one install. decode_skill_assets is held to the exact error text for each
 * malformed JSON shape.
 */
#include "skills/installer.h"

#include "skills/custom_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/fake_app.h"
#include "support/file_text.h"
#include "support/sync_recorder.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;
using testing::TempHome;

class InstallerTest : public ::testing::Test {
 protected:
  // The root is canonicalised only after it exists, because fs::canonical fails on a missing path.
  // Expected paths are built from root_ because the installer returns canonical paths.
  void SetUp() override {
    fs::create_directories(home_.path() / ".agents/skills");
    root_ = fs::canonical(home_.path() / ".agents/skills");
  }

  // Installs into the "Global" destination. By default there are no companion files and the
  // content is a minimal front-matter block, which is enough for a valid install.
  Result<std::string> install(std::string_view name, const std::vector<SkillAsset>& files = {},
                              std::string_view content = "---\nname: x\n---\n") {
    return install_skill(app_, "Global", name, content, files);
  }

  std::string temp_name(const std::string& folder) const {
    // Builds the temporary folder name the installer is expected to use: a dot, the folder name,
    // ".tmp-" and the process id. For pid 4242 and folder "pdf" that gives ".pdf.tmp-4242". Tests
    // use it to plant a clashing leftover or to recognise sync events on it.
    return "." + folder + ".tmp-" + std::to_string(::getpid());
  }

  TempHome home_;
  // Declared after home_ so that the home exists before FakeApp is built from its path, since
  // members are initialised in declaration order.
  FakeApp app_{home_.path()};
  fs::path root_;
};

std::string read(const fs::path& file) { return testing::file_text(file); }

TEST(InstallFolderName, KeepsOnlyAsciiLettersDigitsDashAndUnderscore) {
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"PDF Tools 2.0", "PDFTools20"}, {"../../etc", "etc"}, {"my-skill_v2", "my-skill_v2"},
      {"café crème", "cafcrme"},      {" . / \\ ", ""},      {"日本語", ""},
  };
  // Only ASCII letters, digits, '-' and '_' survive. "PDF Tools 2.0" loses its spaces and dot to
  // become "PDFTools20". "../../etc" loses its dots and slashes, leaving "etc" rather than a path
  // that climbs. Non-ASCII letters are dropped whole, so a name can end up empty.
  for (const auto& c : cases) EXPECT_EQ(install_folder_name(c.name), c.folder) << c.name;
}

TEST_F(InstallerTest, WritesTheSkillAndItsCompanionsUnderTheSanitisedName) {
  // Companion paths are relative to the skill folder: "./docs/a.md" must land at docs/a.md, and a
  // dot-leading name such as ".env.example" is kept as written.
  auto path = install("PDF Tools 2.0", {{"scripts/run.sh", "echo hi"}, {"./docs/a.md", "A"}, {".env.example", "E"}},
                      "# body");
  ASSERT_TRUE(path.ok()) << path.error();
  const fs::path folder = root_ / "PDFTools20";
  EXPECT_EQ(*path, (folder / "SKILL.md").string());
  EXPECT_EQ(read(folder / "SKILL.md"), "# body");
  EXPECT_EQ(read(folder / "scripts/run.sh"), "echo hi");
  EXPECT_EQ(read(folder / "docs/a.md"), "A");
  EXPECT_EQ(read(folder / ".env.example"), "E");
  std::vector<std::string> entries;
  // Listing the root after the install shows that the temporary folder was renamed into place
  // rather than left beside the result.
  for (const auto& entry : fs::directory_iterator(root_)) entries.push_back(entry.path().filename().string());
  EXPECT_THAT(entries, ::testing::ElementsAre("PDFTools20")) << "nothing temporary is left";
}

TEST_F(InstallerTest, WithoutCompanionsTheFolderHoldsOnlySkillMd) {
  ASSERT_TRUE(install("solo").ok());
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(root_ / "solo")) entries.push_back(entry.path().filename().string());
  EXPECT_THAT(entries, ::testing::ElementsAre("SKILL.md"));
}

TEST_F(InstallerTest, ACompanionNamedSkillMdReplacesTheContent) {
  // A companion named SKILL.md wins over the content argument, so companions are written after the
  // content.
  ASSERT_TRUE(install("pdf", {{"SKILL.md", "from the repository"}}, "from content").ok());
  EXPECT_EQ(read(root_ / "pdf/SKILL.md"), "from the repository");
}

TEST_F(InstallerTest, RefusesANameWithNothingLeftAfterSanitising) {
  const auto before = testing::snapshot(home_.path());
  // Each of these names sanitises to an empty folder name. The snapshot around the loop shows the
  // refusal comes before anything is created.
  for (const char* name : {"", "   ", "...", "///", "çãé"}) {
    auto path = install(name);
    ASSERT_FALSE(path.ok()) << name;
    EXPECT_EQ(path.error(), "Nome inválido para pasta");
  }
  EXPECT_EQ(testing::snapshot(home_.path()), before);
}

TEST_F(InstallerTest, RefusesAnUnknownOrMissingDestination) {
  auto unknown = install_skill(app_, "Nowhere", "pdf", "x", {});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Destino desconhecido: Nowhere");
  // A known destination whose skills folder is absent is refused, not created. The check on
  // .claude confirms that no parent folders appeared either.
  auto missing = install_skill(app_, "Claude Code", "pdf", "x", {});  // ~/.claude/skills does not exist
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), ::testing::StartsWith("destino indisponível: "));
  EXPECT_FALSE(fs::exists(home_.path() / ".claude"));
}

TEST_F(InstallerTest, ReturnsTheCanonicalPathWhenTheRootIsReachedThroughALink) {
  fs::create_directories(home_.path() / "real/skills");
  // ~/.codex is a link to "real", so the Codex skills folder is reached through it. The returned
  // path must be resolved through the link, while the file really lands under real/skills.
  fs::create_symlink(home_.path() / "real", home_.path() / ".codex");
  auto path = install_skill(app_, "Codex", "pdf", "x", {});
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, (fs::canonical(home_.path() / "real/skills") / "pdf/SKILL.md").string());
  EXPECT_TRUE(fs::is_regular_file(home_.path() / "real/skills/pdf/SKILL.md"));
}

TEST_F(InstallerTest, InstallsIntoTheSkillsFolderOfACustomFolder) {
  const fs::path project = home_.path() / "work/project";
  fs::create_directories(project / "skills");
  // A custom folder is addressed as "folder:" followed by its path, and the skill goes into that
  // folder's existing skills subfolder.
  ASSERT_TRUE(set_custom_folders(app_, {{project.string(), std::nullopt}}).ok());
  auto path = install_skill(app_, "folder:" + project.string(), "pdf", "x", {});
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(*path, (fs::canonical(project / "skills") / "pdf/SKILL.md").string());
}

TEST_F(InstallerTest, RefusesToInstallOverAnExistingFolder) {
  ASSERT_TRUE(install("pdf", {}, "first").ok());
  // The snapshot is taken after the first install, so the refused second install must not add
  // extra.md or touch the first SKILL.md.
  const auto before = testing::snapshot(root_);
  auto again = install("pdf", {{"extra.md", "x"}}, "second");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "já existe em " + (root_ / "pdf/SKILL.md").string());
  EXPECT_EQ(testing::snapshot(root_), before);

  fs::create_directories(root_ / "empty");  // an existing folder counts even without SKILL.md
  auto empty = install("empty");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), "já existe em " + (root_ / "empty/SKILL.md").string());
}

TEST_F(InstallerTest, ABadCompanionPathLeavesNoTrace) {
  const std::string cases[] = {
      "/tmp/x", "a/../b", "..", "../escape", "a/..", "", std::string("a\0b", 3), ".", "./", ".//",
  };
  const auto before = testing::snapshot(home_.path());
  for (const auto& bad : cases) {
    // A valid companion comes first, so a bad path rejected only after writing it would leave a
    // trace. The per-case snapshot shows that every path is judged before anything is written, or
    // that all writing is undone. The cases cover an absolute path, "..", an empty path, an
    // embedded NUL and bare dots.
    auto path = install("pdf", {{"good/first.md", "written first"}, {bad, "evil"}});
    ASSERT_FALSE(path.ok()) << bad;
    EXPECT_EQ(path.error(), "caminho de asset inválido") << bad;
    EXPECT_EQ(testing::snapshot(home_.path()), before) << bad;
  }
  // Only the content is checked, because /tmp/x may exist for unrelated reasons; "evil" there
  // would mean an absolute companion path escaped the skill folder.
  EXPECT_FALSE(fs::exists("/tmp/x") && read("/tmp/x") == "evil");
}

// A backslash is an ordinary file-name character on Linux and an empty
// component adds nothing, so such a repository installs like any other.
TEST_F(InstallerTest, AcceptsBackslashesAndEmptyComponentsInCompanionPaths) {
  const struct {
    const char* path;
    const char* lands_at;
  } cases[] = {
      {"a\\b.txt", "a\\b.txt"},
      {"..\\x", "..\\x"},
      {"docs//ref.md", "docs/ref.md"},
      {"deep/./er//notes.md", "deep/er/notes.md"},
  };
  std::vector<SkillAsset> files;
  for (const auto& c : cases) files.push_back({c.path, std::string("from ") + c.path});
  auto path = install("odd", files);
  ASSERT_TRUE(path.ok()) << path.error();
  // Empty and "." components collapse: "deep/./er//notes.md" lands at deep/er/notes.md. "..\\x" is
  // a single file name containing a backslash, not a parent reference.
  for (const auto& c : cases) EXPECT_EQ(read(root_ / "odd" / c.lands_at), std::string("from ") + c.path) << c.path;
}

TEST_F(InstallerTest, AFailedCompanionWriteRemovesTheTemporaryFolder) {
  const auto before = testing::snapshot(home_.path());
  // "a" is written as a file, so making the folder "a" for "a/b" fails with the folder-creation
  // error. The snapshot shows that the half-filled temporary folder was removed as well.
  auto path = install("pdf", {{"a", "a file"}, {"a/b", "below a file"}});
  ASSERT_FALSE(path.ok());
  EXPECT_THAT(path.error(), ::testing::StartsWith("criar pasta: "));
  EXPECT_EQ(testing::snapshot(home_.path()), before);
}

TEST_F(InstallerTest, LeavesALeftoverTemporaryFolderAlone) {
  // A folder with the temporary name already exists and holds a file. The install must fail when
  // it creates its own temporary folder, and must neither reuse nor delete the leftover.
  fs::create_directories(root_ / temp_name("pdf"));
  std::ofstream(root_ / temp_name("pdf") / "note") << "earlier run";
  const auto before = testing::snapshot(root_);
  auto path = install("pdf");
  ASSERT_FALSE(path.ok());
  EXPECT_THAT(path.error(), ::testing::StartsWith("criar pasta: "));
  EXPECT_EQ(testing::snapshot(root_), before);
}

TEST_F(InstallerTest, SyncsEveryFileAndFolderBeforeTheSkillAppears) {
  const fs::path target = root_ / "pdf";
  const fs::path temp = root_ / temp_name("pdf");
  testing::sync_events().clear();
  // The probe runs at each recorded sync and reports whether the final folder exists yet. It is
  // reset to null right after the install so that no later test inherits the hook.
  testing::sync_probe() = [&](const std::string&) { return fs::exists(target) ? "visible" : "hidden"; };
  auto path = install("pdf", {{"scripts/run.sh", "echo"}, {"a.md", "A"}});
  testing::sync_probe() = nullptr;
  ASSERT_TRUE(path.ok()) << path.error();

  std::vector<std::string> hidden;
  for (const auto& event : testing::sync_events()) {
    if (event.probe == "hidden") hidden.push_back(event.path);
  }
  // Every file and subfolder of the temporary tree, and the temporary folder itself, must be
  // synced while the target is still hidden, that is, before the rename makes the skill appear.
  EXPECT_THAT(hidden, ::testing::UnorderedElementsAre((temp / "SKILL.md").string(), (temp / "scripts/run.sh").string(),
                                                      (temp / "a.md").string(), (temp / "scripts").string(),
                                                      temp.string()));
}

TEST(DecodeSkillAssets, ReadsObjectsAndPairsAndRefusesOtherShapes) {
  using nlohmann::json;
  // A JSON null decodes as an empty companion list rather than an error.
  auto none = decode_skill_assets(json(nullptr));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  // Objects may carry extra keys, which are ignored. A two-element array reads as path then
  // content, and both shapes may mix in one list.
  auto both = decode_skill_assets(json::parse(R"([{"path":"a.md","content":"A","extra":1},["b.md","B"]])"));
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ(*both, (std::vector<SkillAsset>{{"a.md", "A"}, {"b.md", "B"}}));

  // The messages are compared exactly, so any change to the decoder's wording breaks these cases.
  // A top-level object is refused because a list is required.
  const struct {
    const char* files;
    const char* error;
  } cases[] = {
      {"[1]", "invalid type: integer `1`, expected struct SkillAsset"},
      {R"(["a.md"])", "invalid type: string \"a.md\", expected struct SkillAsset"},
      {R"([{"path":"a.md"}])", "missing field `content`"},
      {R"([{"content":"A"}])", "missing field `path`"},
      {R"([{"path":1,"content":"A"}])", "invalid type: integer `1`, expected a string"},
      {R"([["a","b","c"]])", "invalid length 3, expected struct SkillAsset with 2 elements"},
      {R"({"path":"a"})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_skill_assets(json::parse(c.files));
    ASSERT_FALSE(decoded.ok()) << c.files;
    EXPECT_EQ(decoded.error(), c.error) << c.files;
  }
}

}  // namespace
}  // namespace corvantis
