/*
 * Tests that scan_skills answers first from a process-wide memory cache, then from a JSON index
 * file checked against a fingerprint of the skill roots, and otherwise from a full scan that
 * rewrites the index. The fixture gives every test a fresh home with two skills. scan_elsewhere
 * swaps the memory cache for another tree's result, so the next call behaves like a fresh process.
 * The last test covers the index text codec on its own.
 */
#include "skills/scan_cache.h"

#include <gtest/gtest.h>

#include "skills/custom_folders.h"
#include "skills/json_codec.h"
#include "skills/scan.h"
#include "support/fake_app.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// Each test starts with two skills, alpha under .agents and beta under .claude, so a full scan
// yields exactly two records.
struct ScanCacheTest : ::testing::Test {
  testing::TempHome home;
  testing::FakeApp app{home.path()};
  fs::path index() const { return home.path() / ".cache/com.corvantis.app/skill-index.json"; }
  void SetUp() override {
    home.write(".agents/skills/alpha/SKILL.md", "---\nname: alpha\ndescription: first\n---\n");
    home.write(".claude/skills/beta/SKILL.md", "---\nname: beta\n---\n");
  }
  // Fills the process-wide cache with another tree's scan, as a new process
  // would start without this one.
  static void scan_elsewhere() {
    testing::TempHome other;
    testing::FakeApp other_app{other.path()};
    other.write(".agents/skills/other/SKILL.md", "x");
    (void)scan_skills(other_app);
  }
};

TEST_F(ScanCacheTest, AFullScanWritesTheIndexWithTheFingerprintAndTheList) {
  auto skills = scan_skills(app);
  ASSERT_EQ(skills.size(), 2u);
  auto cache = scan_cache_from_text(testing::file_text(index()));
  ASSERT_TRUE(cache.ok()) << cache.error();
  EXPECT_EQ(cache->skills, skills);
  EXPECT_NE(cache->fingerprint.find(home.path().string() + "/.agents/skills:"), std::string::npos);
  // The cache folder must hold exactly one entry, so no temporary file is left beside the index.
  EXPECT_EQ(std::distance(fs::directory_iterator(index().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ScanCacheTest, ASecondCallWithNothingChangedReturnsAnEqualListFromMemory) {
  auto first = scan_skills(app);
  // With the index gone, a read would fail and a rewrite would recreate it, so an equal list can
  // only come from memory.
  fs::remove(index());
  EXPECT_EQ(scan_skills(app), first);
  EXPECT_FALSE(fs::exists(index()));  // neither read nor rewritten
}

TEST_F(ScanCacheTest, ARestartAnswersFromTheIndexAndLeavesItsTime) {
  auto first = scan_skills(app);
  // Mark the index so that a list taken from it can be told apart.
  auto cache = scan_cache_from_text(testing::file_text(index())).value();
  // The altered description tells a list read from the index apart from one a fresh scan would
  // give.
  cache.skills[0].description = "from the index";
  home.write(".cache/com.corvantis.app/skill-index.json", scan_cache_to_text(cache).value());
  const auto written = fs::last_write_time(index());
  // With the memory cache now holding another tree, the next call must consult the index.
  scan_elsewhere();
  auto skills = scan_skills(app);
  EXPECT_EQ(skills, cache.skills);
  EXPECT_EQ(fs::last_write_time(index()), written);
  // The index hit also filled the memory cache.
  fs::remove(index());
  EXPECT_EQ(scan_skills(app), cache.skills);
}

// The text goes with its list: written once, shared by the answers from
// memory, the records' own compact JSON however the list was found, and
// replaced when the list is.
TEST_F(ScanCacheTest, GivesTheListAsItsRecordsTextWrittenOncePerList) {
  // The third skill's name and body hold non-ASCII text, quotes, a backslash, a control byte and a
  // tab, so the compact JSON must escape them.
  home.write(".codex/skills/gamma/SKILL.md", "---\nname: Gämma \"q\" \\\n---\nbody \x01\t\"x\"\n");
  // Builds the expected text independently: each record through skill_to_json, collected in an
  // array and dumped compactly.
  const auto text_of = [](const std::vector<DiscoveredSkill>& skills) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& skill : skills) list.push_back(skill_to_json(skill));
    return dump_compact(list).value();
  };
  const auto full = scan_skills_json(app);
  ASSERT_TRUE(full.json);
  ASSERT_EQ(full.skills->size(), 3u);
  EXPECT_EQ(*full.json, text_of(*full.skills));
  EXPECT_EQ(scan_skills_json(app).json, full.json);  // the same text, not written again

  scan_elsewhere();
  // This list comes from the index after the memory swap, and its text must still match the full
  // scan's byte for byte.
  const auto indexed = scan_skills_json(app);
  ASSERT_TRUE(indexed.json);
  EXPECT_EQ(*indexed.json, *full.json);
  EXPECT_EQ(scan_skills_json(app).json, indexed.json);

  // The edit changes the fingerprint, so both the list and its text are rebuilt and the new
  // description shows up.
  home.write(".agents/skills/alpha/SKILL.md", "---\nname: alpha\ndescription: edited\n---\n");
  const auto edited = scan_skills_json(app);
  ASSERT_TRUE(edited.json);
  EXPECT_EQ(*edited.json, text_of(scan_skills(app)));
  EXPECT_NE(edited.json->find("edited"), std::string::npos);
}

TEST_F(ScanCacheTest, EditingASkillFileScansAgainAndRewritesTheIndex) {
  auto first = scan_skills(app);
  home.write(".agents/skills/alpha/SKILL.md", "---\nname: alpha\ndescription: edited\n---\n");
  auto skills = scan_skills(app);
  EXPECT_EQ(skills[0].description, "edited");
  EXPECT_EQ(scan_cache_from_text(testing::file_text(index())).value().skills, skills);
}

TEST_F(ScanCacheTest, EditingAFallbackMarkdownFileGoesUnseenUntilSomethingElseChanges) {
  home.write(".codex/skills/old/README.md", "---\nname: old\ndescription: before\n---\n");
  auto first = scan_skills(app);
  // The README edit leaves the fingerprint as it was, so the memory answer is returned unchanged.
  // Only the SKILL.md edit below forces a full scan, which then reads the new README.
  home.write(".codex/skills/old/README.md", "---\nname: old\ndescription: after\n---\n");
  EXPECT_EQ(scan_skills(app), first);
  home.write(".claude/skills/beta/SKILL.md", "---\nname: beta\ndescription: edited\n---\n");
  bool seen = false;
  for (const auto& skill : scan_skills(app)) seen = seen || skill.description == "after";
  EXPECT_TRUE(seen);
}

TEST_F(ScanCacheTest, AStaleOrBrokenIndexLeadsToAFullScan) {
  auto first = scan_skills(app);
  // Three bad indexes: a well-formed one with another fingerprint, text that is not JSON, and an
  // array of the wrong shape. Each must lead to a full scan that rewrites the index with the real
  // list.
  for (const char* text : {"{\"fingerprint\":\"other\",\"skills\":[]}", "not json", "[\"x\"]"}) {
    home.write(".cache/com.corvantis.app/skill-index.json", text);
    scan_elsewhere();
    EXPECT_EQ(scan_skills(app), first) << text;
    EXPECT_EQ(scan_cache_from_text(testing::file_text(index())).value().skills, first) << text;
  }
}

TEST_F(ScanCacheTest, CustomFoldersFollowTheBuiltInRootsAndChangeTheFingerprint) {
  auto first = scan_skills(app);
  home.write("proj/skills/gamma/SKILL.md", "---\nname: Gamma\n---\n");
  home.write("proj/skills/aardvark/SKILL.md", "---\nname: aardvark\n---\n");
  // Changing the custom folders must change the fingerprint; otherwise the memory list from
  // `first` would come back.
  ASSERT_TRUE(set_custom_folders(app, {{(home.path() / "proj").string(), std::nullopt}}).ok());
  auto skills = scan_skills(app);
  std::vector<std::string> names;
  for (const auto& skill : skills) names.push_back(skill.name + "/" + skill.tools[0]);
  // Records from both sources are merged and ordered by lower-cased name, so the custom aardvark
  // comes before the built-in alpha, and Gamma comes after beta.
  EXPECT_EQ(names, (std::vector<std::string>{"aardvark/Project", "alpha/Global", "beta/Claude Code",
                                             "Gamma/Project"}));
}

TEST_F(ScanCacheTest, WorksWithoutACacheFolder) {
  app.cache_available = false;
  // Without a cache folder there is no index path, yet scanning still returns both skills.
  EXPECT_FALSE(persistent_index_path(app));
  EXPECT_EQ(scan_skills(app).size(), 2u);
}

TEST_F(ScanCacheTest, ARefusedIndexRenameLeavesNoTemporaryFile) {
  // A file inside a folder at the index path makes that path a non-empty folder, so renaming the
  // written index onto it fails.
  home.write(".cache/com.corvantis.app/skill-index.json/blocker", "");
  EXPECT_EQ(scan_skills(app).size(), 2u);
  std::vector<std::string> entries;
  for (const auto& e : fs::directory_iterator(index().parent_path())) entries.push_back(e.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"skill-index.json"});
}

// Writing gives fingerprint then skills. Reading takes that object with extra keys in any order,
// or a two-element array with trailing whitespace. It refuses duplicate keys, a missing list, a
// non-string fingerprint, a third array element, trailing text and an incomplete record.
TEST(ScanCacheText, ReadsBothFormsAndRefusesAnythingElse) {
  DiscoveredSkill skill{"i", "n", "", "", {"Global"}, "p", 1, 2, ""};
  const std::string skill_json =
      R"({"id":"i","name":"n","description":"","version":"","tools":["Global"],"path":"p","mtime_ms":1,"size_bytes":2,"content":""})";
  EXPECT_EQ(scan_cache_to_text({"f", {skill}}).value(),
            R"({"fingerprint":"f","skills":[)" + skill_json + "]}");
  for (const std::string& text :
       {R"({"skills":[)" + skill_json + R"(],"x":1,"fingerprint":"f"})", "[\"f\",[" + skill_json + "]]\n"}) {
    auto cache = scan_cache_from_text(text);
    ASSERT_TRUE(cache.ok()) << cache.error();
    EXPECT_EQ(cache->fingerprint, "f");
    EXPECT_EQ(cache->skills, std::vector<DiscoveredSkill>{skill});
  }
  for (const char* text :
       {R"({"fingerprint":"f","fingerprint":"f","skills":[]})", R"({"fingerprint":"f"})",
        R"({"fingerprint":1,"skills":[]})", R"(["f",[],1])", R"({"fingerprint":"f","skills":[]} x)",
        R"({"fingerprint":"f","skills":[{"id":"i"}]})"}) {
    EXPECT_FALSE(scan_cache_from_text(text).ok()) << text;
  }
}

}  // namespace
}  // namespace corvantis
