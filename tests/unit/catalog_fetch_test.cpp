/*
 * Tests fetch_skill_md against a LoopbackHttps server shaped like GitHub's API. Tree listings are
 * answered by branch from trees_, and raw downloads by "branch:path" from files_; either answers
 * 404 when nothing was set. Each download records how many progress events FakeApp had received
 * when it arrived, so a test can check that each companion file is announced before it is fetched.
 * fetch turns the callback API into a Result through await_outcome. The tests cover id parsing,
 * the choice of SKILL.md, the fallback from main to master, companion limits and skips, and the
 * error texts.
 */
#include "skills/catalog_fetch.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/await_outcome.h"
#include "support/fake_app.h"
#include "support/loopback_https.h"

namespace corvantis {
namespace {

using nlohmann::json;
using testing::FakeApp;
using testing::LoopbackHttps;

const std::string kRaw = "https://raw.githubusercontent.com/";

// A stand-in for GitHub: trees by branch, raw files by "branch:path".
class CatalogFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Matches /repos/{owner}/{repo}/git/trees/{branch}, where matches[3] is the branch. The
    // ?recursive=1 query is not part of the path match.
    https_.server().Get(R"(/repos/([^/]+)/([^/]+)/git/trees/([^/]+))",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard lock(mutex_);
                          auto it = trees_.find(req.matches[3]);
                          if (it == trees_.end()) {
                            res.status = 404;
                            return;
                          }
                          res.set_content(it->second, "application/json");
                        });
    // Any path of four or more segments counts as a raw download: matches[3] is the branch and
    // matches[4] the rest. A tree path also fits this pattern, so the tree route has to be
    // registered first.
    https_.server().Get(R"(/([^/]+)/([^/]+)/([^/]+)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      const std::string key = std::string(req.matches[3]) + ":" + std::string(req.matches[4]);
      // The event count is read while the request is logged, which lets a test compare it with how
      // many downloads came before.
      downloads_.push_back({key, app_.events().size()});
      auto it = files_.find(key);
      if (it == files_.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
  }

  // Writes {"sha":"abc","tree":[...]} with every entry typed blob, including paths that end in
  // "/".
  void tree(const std::string& branch, const std::vector<std::string>& paths) {
    json entries = json::array();
    for (const auto& path : paths) entries.push_back({{"path", path}, {"type", "blob"}});
    tree_body(branch, json{{"sha", "abc"}, {"tree", entries}}.dump());
  }
  void tree_body(const std::string& branch, std::string body) {
    std::lock_guard lock(mutex_);
    trees_[branch] = std::move(body);
  }
  void file(const std::string& branch, const std::string& path, std::string content) {
    std::lock_guard lock(mutex_);
    files_[branch + ":" + path] = std::move(content);
  }

  struct Download {
    std::string key;
    std::size_t events_before;  // progress events the page had when the request arrived
  };
  std::vector<Download> downloads() {
    std::lock_guard lock(mutex_);
    return downloads_;
  }

  Result<SkillMd> fetch(std::string_view id) {
    // The fixture outlives every call, so the handle need not own the app.
    const std::shared_ptr<const AppHandle> app(std::shared_ptr<void>(), &app_);
    return testing::await_outcome<SkillMd>([&](Then<SkillMd> done) { fetch_skill_md(app, id, {}, done); });
  }

  LoopbackHttps https_;
  // Its folders point below a path that does not exist; these tests read only its events.
  FakeApp app_{"/nonexistent-corvantis-test"};
  std::mutex mutex_;
  std::map<std::string, std::string> trees_;
  std::map<std::string, std::string> files_;
  std::vector<Download> downloads_;
};

TEST_F(CatalogFetchTest, RefusesAnIdOfFewerThanThreePieces) {
  // With empty pieces between slashes dropped, each id has fewer than three pieces; for example,
  // "//a/b//" leaves a and b.
  for (const char* id : {"a/b", "//a/b//", "", "a", "a//b/"}) {
    auto skill = fetch(id);
    ASSERT_FALSE(skill.ok()) << id;
    EXPECT_EQ(skill.error(), std::string("id inválido: ") + id);
  }
  // Nothing reaches the server, so the id is refused before any request.
  EXPECT_EQ(https_.request_count(), 0u);
}

TEST_F(CatalogFetchTest, TakesOwnerRepositoryAndTheLastPieceAsTheSkill) {
  tree("main", {"x/SKILL.md", "skills/pdf/SKILL.md"});
  file("main", "skills/pdf/SKILL.md", "# pdf");
  // The pieces are org, repo, x, y and pdf. Owner and repository are org and repo, the skill is
  // the last piece, and x and y play no part. x/SKILL.md is not chosen because its folder is not
  // pdf.
  auto skill = fetch("/org/repo/x/y/pdf/");
  ASSERT_TRUE(skill.ok()) << skill.error();
  EXPECT_EQ(skill->content, "# pdf");
  EXPECT_EQ(skill->source_url, kRaw + "org/repo/main/skills/pdf/SKILL.md");
  EXPECT_TRUE(skill->files.empty());
  const auto log = https_.requests();
  // There is one tree request and one raw download. No companions exist, so no progress event is
  // sent.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].host, "api.github.com");
  EXPECT_EQ(log[0].target, "/repos/org/repo/git/trees/main?recursive=1");
  EXPECT_EQ(log[1].host, "raw.githubusercontent.com");
  EXPECT_TRUE(app_.events().empty());
}

// Together the cases fix the rule. A match is a SKILL.md, in exactly that case, whose parent
// folder is exactly the skill name. The shortest match wins, and on equal length the first one
// listed wins. A root SKILL.md is taken only when no folder matches. Different case, a leading
// slash and names merely containing the skill name all fail.
TEST_F(CatalogFetchTest, ChoosesTheShortestMatchingSkillFile) {
  const struct {
    std::vector<std::string> paths;
    const char* chosen;  // nullptr: none found
  } cases[] = {
      {{"vendor/skills/pdf/SKILL.md", "skills/pdf/SKILL.md"}, "skills/pdf/SKILL.md"},
      {{"a/pdf/SKILL.md", "b/pdf/SKILL.md"}, "a/pdf/SKILL.md"},
      {{"SKILL.md", "deep/pdf/SKILL.md"}, "deep/pdf/SKILL.md"},
      {{"pdf/SKILL.md", "SKILL.md"}, "pdf/SKILL.md"},
      {{"docs/x.md", "SKILL.md"}, "SKILL.md"},
      {{"Skills/PDF/SKILL.md", "pdf/skill.md", "pdf/SKILL.MD", "/SKILL.md", "xpdf/SKILL.md"}, nullptr},
      {{"pdf-tools/SKILL.md", "my-pdf/SKILL.md"}, nullptr},
  };
  for (const auto& c : cases) {
    tree("main", c.paths);
    // master gets an empty tree, so a case with no match on main still fails after the fallback.
    tree("master", {});
    for (const auto& path : c.paths) file("main", path, "content of " + path);
    // Every case fetches the same id from the same branch, so the client cache is cleared between
    // cases.
    http_testing::clear_cache();
    auto skill = fetch("org/repo/pdf");
    if (c.chosen == nullptr) {
      ASSERT_FALSE(skill.ok()) << c.paths[0];
      EXPECT_EQ(skill.error(), "SKILL.md de \"pdf\" não encontrada em org/repo");
    } else {
      ASSERT_TRUE(skill.ok()) << c.chosen << ": " << skill.error();
      EXPECT_EQ(skill->source_url, kRaw + "org/repo/main/" + c.chosen);
      EXPECT_EQ(skill->content, std::string("content of ") + c.chosen);
    }
  }
}

TEST_F(CatalogFetchTest, PassesOverTreeElementsOfTheWrongShape) {
  // Only the last element is an object with a string path. The number, the bare string, the
  // numeric path and the entry without a path are skipped without failing the tree.
  tree_body("main", R"({"tree":[7,"pdf/SKILL.md",{"path":1},{"type":"blob"},{"path":"pdf/SKILL.md"}]})");
  file("main", "pdf/SKILL.md", "ok");
  auto skill = fetch("o/r/pdf");
  ASSERT_TRUE(skill.ok()) << skill.error();
  EXPECT_EQ(skill->source_url, kRaw + "o/r/main/pdf/SKILL.md");
}

TEST_F(CatalogFetchTest, FallsBackToMasterWhenMainGivesNoUsableTree) {
  // The empty string means main answers 404. The other three answer with no usable tree array: not
  // JSON, a tree that is not an array, and no tree key.
  for (const char* main_tree : {"", "not json", R"({"tree":"x"})", R"({"files":[]})"}) {
    http_testing::clear_cache();
    {
      std::lock_guard lock(mutex_);
      // Trees are cleared each round so an earlier main tree does not linger; files_ is kept.
      trees_.clear();
    }
    if (*main_tree != 0) tree_body("main", main_tree);  // else main answers 404
    tree("master", {"pdf/SKILL.md", "pdf/ref.md"});
    file("master", "pdf/SKILL.md", "master skill");
    file("master", "pdf/ref.md", "ref");
    auto skill = fetch("o/r/pdf");
    ASSERT_TRUE(skill.ok()) << main_tree << ": " << skill.error();
    EXPECT_EQ(skill->source_url, kRaw + "o/r/master/pdf/SKILL.md");
    // Companion paths are relative to the skill's folder, so master's pdf/ref.md becomes ref.md.
    EXPECT_EQ(skill->files, (std::vector<SkillAsset>{{"ref.md", "ref"}}));
  }
  // No main tree ever yields a path, so every download goes to master.
  for (const auto& d : downloads()) EXPECT_TRUE(d.key.starts_with("master:")) << d.key;
}

// A root SKILL.md on main counts as found, so master's pdf/SKILL.md is never looked at and no
// request names master.
TEST_F(CatalogFetchTest, KeepsTheRootSkillFileOfMainWithoutTryingMaster) {
  tree("main", {"SKILL.md", "README.md"});
  tree("master", {"pdf/SKILL.md"});
  file("main", "SKILL.md", "root");
  auto skill = fetch("o/r/pdf");
  ASSERT_TRUE(skill.ok()) << skill.error();
  EXPECT_EQ(skill->source_url, kRaw + "o/r/main/SKILL.md");
  for (const auto& request : https_.requests()) EXPECT_EQ(request.target.find("master"), std::string::npos);
}

// With a root SKILL.md, every other blob in the repository is a companion, in tree order. src/
// ends in a slash, so it is neither fetched nor counted. Names with spaces or non-ASCII letters
// come through.
TEST_F(CatalogFetchTest, ARootSkillFileTakesTheWholeRepositoryAsCompanions) {
  tree("main", {"README.md", "SKILL.md", "src/", "src/a.py", "docs/my notes.md", "docs/guía.md"});
  file("main", "SKILL.md", "root");
  file("main", "README.md", "readme");
  file("main", "src/a.py", "print()");
  file("main", "docs/my notes.md", "notes");
  file("main", "docs/guía.md", "guia");
  auto skill = fetch("o/r/anything");
  ASSERT_TRUE(skill.ok()) << skill.error();
  EXPECT_EQ(skill->files, (std::vector<SkillAsset>{{"README.md", "readme"},
                                                   {"src/a.py", "print()"},
                                                   {"docs/my notes.md", "notes"},
                                                   {"docs/guía.md", "guia"}}));
  ASSERT_EQ(app_.events().size(), 4u);
  EXPECT_EQ(app_.events().back().payload["total"], 4);
}

TEST_F(CatalogFetchTest, FetchesAtMostAHundredCompanionsOfTheSkillFolder) {
  // other/x.md lies outside skills/pdf and is never requested.
  std::vector<std::string> paths = {"other/x.md", "skills/pdf/SKILL.md"};
  for (int i = 0; i < 150; ++i) {
    paths.push_back("skills/pdf/f" + std::to_string(i) + ".txt");
    file("main", paths.back(), std::to_string(i));
  }
  tree("main", paths);
  file("main", "skills/pdf/SKILL.md", "s");
  auto skill = fetch("o/r/pdf");
  ASSERT_TRUE(skill.ok()) << skill.error();
  // Of the 150 files in the folder, only the first hundred in tree order are kept, and the total
  // in progress events is 100, not 150.
  ASSERT_EQ(skill->files.size(), 100u);
  EXPECT_EQ(skill->files.front(), (SkillAsset{"f0.txt", "0"}));
  EXPECT_EQ(skill->files.back(), (SkillAsset{"f99.txt", "99"}));
  const auto events = app_.events();
  ASSERT_EQ(events.size(), 100u);
  EXPECT_EQ(events.back().payload, (json{{"current", 100}, {"id", "o/r/pdf"}, {"total", 100}}));
  // The last fifty are never requested.
  EXPECT_EQ(downloads().size(), 101u);  // SKILL.md and the first hundred
}

TEST_F(CatalogFetchTest, AnnouncesEachCompanionBeforeItsDownloadAndSkipsWhatIsNotText) {
  tree("main", {"s/pdf/SKILL.md", "s/pdf/a.md", "s/pdf/logo.png", "s/pdf/sub", "s/pdf/sub/", "s/pdf/gone.md",
                "s/pdf/sub/b.sh"});
  file("main", "s/pdf/SKILL.md", "skill");
  file("main", "s/pdf/a.md", "A");
  // These bytes are not valid UTF-8, so the file is skipped without failing the fetch.
  file("main", "s/pdf/logo.png", std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10));
  file("main", "s/pdf/sub/b.sh", "echo");
  const std::string id = "//o/r/pdf";
  auto skill = fetch(id);
  ASSERT_TRUE(skill.ok()) << skill.error();
  EXPECT_EQ(skill->files, (std::vector<SkillAsset>{{"a.md", "A"}, {"sub/b.sh", "echo"}}));

  const auto events = app_.events();
  // Every candidate counts toward the total and gets an event, even when it is then skipped. sub
  // and gone.md answer 404 and logo.png is not text; s/pdf/sub/ ends in a slash and is not
  // counted.
  ASSERT_EQ(events.size(), 5u);  // a.md, logo.png, sub, gone.md, sub/b.sh
  for (std::size_t n = 1; n <= events.size(); ++n) {
    EXPECT_EQ(events[n - 1].name, "discover-download-progress");
    // The id in the payload is the id exactly as given, leading slashes included.
    EXPECT_EQ(events[n - 1].payload.dump(),
              json({{"current", n}, {"id", id}, {"total", 5}}).dump());
  }
  const auto log = downloads();
  ASSERT_EQ(log.size(), 6u);
  // log[0] is SKILL.md, fetched before any event; the n-th companion arrives after exactly n
  // events.
  for (std::size_t n = 1; n < log.size(); ++n) EXPECT_EQ(log[n].events_before, n) << log[n].key;
}

// main lists pdf/SKILL.md but serves no file for it, so the 404 becomes the result. master is
// never tried, and only main's key is ever requested.
TEST_F(CatalogFetchTest, FailsWithTheDownloadErrorOfTheSkillFile) {
  tree("main", {"pdf/SKILL.md"});
  tree("master", {"pdf/SKILL.md"});
  file("master", "pdf/SKILL.md", "never asked");
  auto skill = fetch("o/r/pdf");
  ASSERT_FALSE(skill.ok());
  EXPECT_TRUE(skill.error().starts_with("download falhou: ")) << skill.error();
  for (const auto& d : downloads()) EXPECT_EQ(d.key, "main:pdf/SKILL.md");
}

TEST_F(CatalogFetchTest, RefusesASkillFileThatIsNotUtf8) {
  tree("main", {"pdf/SKILL.md"});
  // "\xc3\x28" is a UTF-8 lead byte followed by a byte that cannot continue it.
  file("main", "pdf/SKILL.md", "ok \xc3\x28 no");
  auto skill = fetch("o/r/pdf");
  ASSERT_FALSE(skill.ok());
  EXPECT_TRUE(skill.error().starts_with("conteúdo inválido: ")) << skill.error();
}

// Keys follow field order (content, source_url, files) rather than alphabetical order. An empty
// SkillMd gives empty strings and an empty array, and the implicit conversion to ordered_json
// gives the same value as skill_md_to_json.
TEST(SkillMdJson, WritesItsKeysInFieldOrder) {
  EXPECT_EQ(skill_md_to_json({"c", "u", {{"a.md", "x"}}}).dump(),
            R"({"content":"c","source_url":"u","files":[{"path":"a.md","content":"x"}]})");
  EXPECT_EQ(skill_md_to_json({}).dump(), R"({"content":"","source_url":"","files":[]})");
  const nlohmann::ordered_json implicit = SkillMd{"c", "u", {{"a.md", "x"}}};
  EXPECT_EQ(implicit, skill_md_to_json({"c", "u", {{"a.md", "x"}}}));
}

}  // namespace
}  // namespace corvantis
