/*
 * Tests the list of move destinations and the lookup of a destination's root folder. Each fixture
 * makes a temporary home and a fake app, and stores custom folders through set_custom_folders, so
 * list_destinations and resolve_destination_root read them the way the app does. The list is a
 * Global entry, then one entry per tool label, then one entry per custom folder. An id is either a
 * fixed label or "folder:" followed by the stored path. Other cases run without a usable HOME,
 * where built-in paths stay relative and labels no longer resolve.
 */
#include "skills/destinations.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "skills/custom_folders.h"
#include "support/fake_app.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

struct Fixture {
  testing::TempHome home;
  testing::FakeApp app{home.path()};

  // An ASSERT inside a void helper ends only the helper, not the calling test, though the failure
  // is still recorded.
  void folders(const std::vector<CustomFolder>& list) { ASSERT_TRUE(set_custom_folders(app, list).ok()); }
  // Joins onto the temporary home and returns a string, the form in which MoveDestination holds
  // paths.
  std::string at(const std::string& relative) const { return (home.path() / relative).string(); }
};

TEST(Destinations, ListsGlobalThenEachToolLabelOnceWithItsFirstFolder) {
  Fixture f;
  // Only .claude/skills exists as a folder, so only that entry is available. .codex/skills exists
  // as a file, which still counts as unavailable.
  fs::create_directories(f.home.path() / ".claude/skills");
  f.home.write(".codex/skills", "a file, not a folder");
  // HOME with and without a trailing slash must give the same paths, so the slash is never
  // doubled.
  for (const std::string& home : {f.home.path().string(), f.home.path().string() + "/"}) {
    SCOPED_TRACE(home);
    ::setenv("HOME", home.c_str(), 1);
    const std::vector<MoveDestination> expected = {
        {"Global", "Global", "global", f.at(".agents/skills"), false},
        {"OpenClaw", "OpenClaw", "tool", f.at(".openclaw/plugin-skills"), false},
        {"Claude Code", "Claude Code", "tool", f.at(".claude/skills"), true},
        {"Codex", "Codex", "tool", f.at(".codex/skills"), false},
        {"Cursor", "Cursor", "tool", f.at(".cursor/skills"), false},
        {"Amp", "Amp", "tool", f.at(".config/amp/skills"), false},
        {"Windsurf", "Windsurf", "tool", f.at(".codeium/windsurf/memories"), false},
    };
    EXPECT_EQ(list_destinations(f.app), expected);
  }
}

// With HOME unset, the table paths are given relative and Global's kind becomes tool. Label ids no
// longer resolve, while the custom folder still follows the seven built-in entries.
TEST(Destinations, WithoutHomeListsTheTableFoldersAsWrittenAndResolvesNoLabel) {
  Fixture f;
  f.folders({{f.at("proj"), "Projeto"}});
  ::unsetenv("HOME");
  const auto list = list_destinations(f.app);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0], (MoveDestination{"Global", "Global", "tool", ".agents/skills", false}));
  EXPECT_EQ(list[1].path, ".openclaw/plugin-skills");
  EXPECT_EQ(list[2].path, ".claude/skills");
  EXPECT_EQ(list[7].id, "folder:" + f.at("proj"));
  for (const char* label : {"Global", "Claude Code", "OpenClaw"}) {
    auto root = resolve_destination_root(f.app, label);
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error(), std::string("Destino desconhecido: ") + label);
  }
  ::setenv("HOME", "\xff\xfe", 1);  // not UTF-8: no home either
  EXPECT_EQ(list_destinations(f.app)[0].kind, "tool");
}

// Names are trimmed of white space, Unicode spaces included. A missing or blank name falls back to
// the path's last component, ignoring a trailing slash, and / is named /. available follows
// whether the folder exists: only proj and / do. Ids use the path as stored, trailing slash
// included.
TEST(Destinations, ListsCustomFoldersInOrderWithTrimmedNamesOrTheirLastComponent) {
  Fixture f;
  fs::create_directories(f.home.path() / "proj");
  f.folders({
      {f.at("proj"), "  Meu projeto \t"},
      {f.at("proj"), std::nullopt},  // duplicates stay
      {f.at("blank"), "   "},
      {f.at("ws") + "/", std::nullopt},
      {"/", std::nullopt},
      {f.at("em"), "\u2003Em\u00a0"},  // Unicode white space
  });
  const auto list = list_destinations(f.app);
  ASSERT_EQ(list.size(), 13u);
  const std::vector<MoveDestination> custom(list.begin() + 7, list.end());
  const std::vector<MoveDestination> expected = {
      {"folder:" + f.at("proj"), "Meu projeto", "folder", f.at("proj"), true},
      {"folder:" + f.at("proj"), "proj", "folder", f.at("proj"), true},
      {"folder:" + f.at("blank"), "blank", "folder", f.at("blank"), false},
      {"folder:" + f.at("ws") + "/", "ws", "folder", f.at("ws") + "/", false},
      {"folder:/", "/", "folder", "/", true},
      {"folder:" + f.at("em"), "Em", "folder", f.at("em"), false},
  };
  EXPECT_EQ(custom, expected);
}

// A folder id resolves to <folder>/.agents/skills when that exists, else to <folder>/skills when
// that exists, else to the folder itself, whether it exists or not. Labels must match exactly in
// case and spacing, and folder ids must match a stored path byte for byte. A bare path or an empty
// string is refused, and the error echoes the id.
TEST(Destinations, ResolvesLabelsAndFolderIds) {
  Fixture f;
  fs::create_directories(f.home.path() / "both/.agents/skills");
  fs::create_directories(f.home.path() / "both/skills");
  fs::create_directories(f.home.path() / "plain/skills");
  fs::create_directories(f.home.path() / "bare");
  f.folders({{f.at("both"), std::nullopt},
             {f.at("plain"), std::nullopt},
             {f.at("bare"), std::nullopt},
             {f.at("gone/skills"), std::nullopt},
             {f.at("gone"), std::nullopt}});
  struct Case {
    std::string id;
    std::string root;  // empty: refused
  };
  const std::vector<Case> cases = {
      {"Global", f.at(".agents/skills")},
      {"OpenClaw", f.at(".openclaw/plugin-skills")},
      {"Claude Code", f.at(".claude/skills")},  // need not exist
      {"claude code", ""},
      {"Claude Code ", ""},
      {"folder:" + f.at("both"), f.at("both/.agents/skills")},
      {"folder:" + f.at("plain"), f.at("plain/skills")},
      {"folder:" + f.at("bare"), f.at("bare")},
      {"folder:" + f.at("gone/skills"), f.at("gone/skills")},
      {"folder:" + f.at("gone"), f.at("gone")},
      {"folder:" + f.at("bare") + "/", ""},  // differs from the stored path by a slash
      {"folder:" + f.at("elsewhere"), ""},
      {f.at("bare"), ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto root = resolve_destination_root(f.app, c.id);
    if (c.root.empty()) {
      ASSERT_FALSE(root.ok()) << c.id;
      EXPECT_EQ(root.error(), "Destino desconhecido: " + c.id);
    } else {
      ASSERT_TRUE(root.ok()) << c.id << ": " << root.error();
      EXPECT_EQ(*root, fs::path(c.root)) << c.id;
    }
  }
}

TEST(Destinations, WritesCompactJsonInFieldOrder) {
  // Keys are written compactly as id, label, kind, path, available in that order, and an empty
  // list gives []. The implicit ordered_json conversion gives the same value.
  const std::vector<MoveDestination> list = {{"folder:/p", "P", "folder", "/p", true}};
  EXPECT_EQ(destinations_to_json(list).dump(),
            R"([{"id":"folder:/p","label":"P","kind":"folder","path":"/p","available":true}])");
  EXPECT_EQ(destinations_to_json({}).dump(), "[]");
  const nlohmann::ordered_json implicit = list;
  EXPECT_EQ(implicit, destinations_to_json(list));
}

}  // namespace
}  // namespace corvantis
