/*
 * Fetches one catalog skill from GitHub by chaining requests that run strictly one after another.
 * The id is split into owner, repository and skill name; each candidate branch's recursive tree is
 * requested until one names a matching SKILL.md, then that file is downloaded, then the text files
 * below its folder, one at a time. A Fetch object owned through shared_ptr carries the state from
 * step to step: try_branch, then get_skill_file, then get_companion repeatedly. Each pending
 * request holds a pointer to that object, so it stays alive until the last answer. Each path
 * through these steps ends in one call of done_.
 */
#include "skills/catalog_fetch.h"

#include <unicode/utf8.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/http_client.h"
#include "skills/text.h"

namespace corvantis {
namespace {

using nlohmann::json;

constexpr std::string_view kSkillFile = "SKILL.md";
constexpr std::string_view kNestedSkillFile = "/SKILL.md";

struct CatalogId {
  std::string owner;
  std::string repository;
  std::string skill;
};

// Splits on "/" and drops empty pieces, so "o//r/x/" gives o, r, x. The first two pieces are the
// owner and the repository and the last is the skill; middle pieces are ignored, so "o/r/skills/x"
// names skill "x". Fewer than three pieces fail.
std::optional<CatalogId> parse_id(std::string_view id) {
  std::vector<std::string_view> pieces;
  while (!id.empty()) {
    const auto slash = id.find('/');
    const auto piece = id.substr(0, slash);
    if (!piece.empty()) pieces.push_back(piece);
    if (slash == std::string_view::npos) break;
    id.remove_prefix(slash + 1);
  }
  if (pieces.size() < 3) return std::nullopt;
  return CatalogId{std::string(pieces[0]), std::string(pieces[1]), std::string(pieces.back())};
}

// Where the skill's SKILL.md lies on one branch, with that branch's tree.
struct Located {
  std::string branch;
  std::string path;
  json tree;
};

// Keeps the shortest path ending in "/SKILL.md" whose folder's last component equals the skill.
// For skill "x", "a/x/SKILL.md" beats "a/b/x/SKILL.md", and between equal lengths the first one in
// tree order stays because the test is strict. A root "SKILL.md" counts only when no such folder
// exists.
std::optional<std::string> choose_skill_file(const json& tree, const std::string& skill) {
  std::optional<std::string> best;
  bool root_has_one = false;
  for (const auto& element : tree) {
    if (!element.is_object()) continue;
    auto it = element.find("path");
    if (it == element.end() || !it->is_string()) continue;
    const auto& path = it->get_ref<const std::string&>();
    if (path.size() >= kNestedSkillFile.size() && path.ends_with(kNestedSkillFile)) {
      const std::string_view folder(path.data(), path.size() - kNestedSkillFile.size());
      const auto slash = folder.rfind('/');
      const auto last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
      if (last == skill && (!best || path.size() < best->size())) best = path;
    } else if (path == kSkillFile) {
      root_has_one = true;
    }
  }
  if (best) return best;
  if (root_has_one) return std::string(kSkillFile);
  return std::nullopt;
}

// The order is the search order: "master" is tried only when the tree of "main" cannot be fetched,
// cannot be read, or holds no matching file.
constexpr const char* kBranches[] = {"main", "master"};

// recursive=1 asks for the whole tree in one answer, so SKILL.md files at any depth are visible
// without further requests.
std::string tree_url(const CatalogId& id, const char* branch) {
  return "https://" + std::string(kGithubApiHost) + "/repos/" + id.owner + "/" + id.repository +
         "/git/trees/" + branch + "?recursive=1";
}

// The skill's SKILL.md in one branch's tree body, if the body is a usable tree.
std::optional<Located> locate_in(const std::string& body, const char* branch, const std::string& skill) {
  // A body that is not JSON, or not an object with a "tree" array (an API error message, for
  // example), means this branch has no skill; it is not a failure of the call.
  json parsed;
  try {
    parsed = json::parse(body);
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (!parsed.is_object()) return std::nullopt;
  auto tree = parsed.find("tree");
  if (tree == parsed.end() || !tree->is_array()) return std::nullopt;
  auto path = choose_skill_file(*tree, skill);
  if (!path) return std::nullopt;
  // The tree is kept so the companion files are chosen from the same listing, without a second
  // request.
  return Located{branch, std::move(*path), std::move(*tree)};
}

// The decoder's account of the first ill-formed sequence.
std::string utf8_fault(std::string_view bytes) {
  // U8_NEXT moves i past one code point and sets c negative on an ill-formed sequence. start keeps
  // the offset from before that step, so the reported byte is where the bad sequence begins. If
  // the scan finds no fault, the generic text is returned.
  int32_t i = 0;
  const auto length = static_cast<int32_t>(bytes.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), i, length, c);
    if (c < 0) return "invalid utf-8 sequence at byte " + std::to_string(start);
  }
  return std::string(kInvalidUtf8Text);
}

std::vector<std::string> companion_paths(const json& tree, const std::string& prefix, const std::string& chosen) {
  std::vector<std::string> paths;
  for (const auto& element : tree) {
    if (paths.size() == kMaxCompanionFiles) break;
    if (!element.is_object()) continue;
    auto it = element.find("path");
    if (it == element.end() || !it->is_string()) continue;
    const auto& path = it->get_ref<const std::string&>();
    if (path.starts_with(prefix) && path != chosen && !path.ends_with('/')) paths.push_back(path);
  }
  return paths;
}

// One call, step by step: each step ends by starting a request whose
// answer runs the next step, so the call holds no thread while it waits.
class Fetch : public std::enable_shared_from_this<Fetch> {
 public:
  Fetch(std::shared_ptr<const AppHandle> app, std::string id, CatalogId parsed, HttpClient client,
        Then<SkillMd> done)
      : app_(std::move(app)),
        id_(std::move(id)),
        parsed_(std::move(parsed)),
        client_(std::move(client)),
        done_(std::move(done)) {}

  // Looks for the skill in the tree of kBranches[branch], then the next one.
  void try_branch(std::size_t branch) {
    // Every branch is exhausted, so the call ends with the not-found error.
    if (branch == std::size(kBranches)) {
      return done_(err("SKILL.md de \"" + parsed_.skill + "\" não encontrada em " + parsed_.owner + "/" +
                       parsed_.repository));
    }
    get(tree_url(parsed_, kBranches[branch]), [branch](Fetch& self, Result<std::string> body) {
      // A failed tree request is treated like an unusable tree: the next branch is tried, and the
      // error itself is dropped.
      auto located = body ? locate_in(*body, kBranches[branch], self.parsed_.skill) : std::nullopt;
      if (!located) return self.try_branch(branch + 1);
      self.located_ = std::move(*located);
      self.get_skill_file();
    });
  }

 private:
  void get_skill_file() {
    // The raw base uses the branch where the file was found, so the SKILL.md and its companions
    // come from the same branch.
    raw_base_ = "https://" + std::string(kGithubRawHost) + "/" + parsed_.owner + "/" + parsed_.repository +
                "/" + located_.branch + "/";
    skill_.source_url = raw_base_ + located_.path;
    get(skill_.source_url, [](Fetch& self, Result<std::string> body) {
      if (!body) return self.done_(Error{body.error()});
      if (!is_valid_utf8(*body)) return self.done_(err("conteúdo inválido: " + utf8_fault(*body)));
      self.skill_.content = std::move(*body);
      const auto& chosen = self.located_.path;
      const auto slash = chosen.rfind('/');
      // The prefix keeps its trailing slash. "a/x/SKILL.md" gives "a/x/", so "a/xy/..." does not
      // match, and a companion "a/x/ref.md" is stored as "ref.md". A root file gives an empty
      // prefix.
      self.prefix_ = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
      self.paths_ = companion_paths(self.located_.tree, self.prefix_, chosen);
      self.get_companion(0);
    });
  }

  // Announces and fetches companion file `n` (from 0); the last one settles.
  void get_companion(std::size_t n) {
    // Reaching the count ends the call with the skill; with no companions, this happens at n = 0.
    if (n == paths_.size()) return done_(std::move(skill_));
    try {
      // current is 1-based: the first of three files is announced as current 1, total 3.
      app_->emit(kDownloadProgressEvent, json{{"current", n + 1}, {"id", id_}, {"total", paths_.size()}});
    } catch (...) {
      // Progress is a courtesy to the page; the download goes on without it.
    }
    get(raw_base_ + paths_[n], [n](Fetch& self, Result<std::string> file) {
      if (file && is_valid_utf8(*file)) {  // pictures, archives, missing files are left out
        // The stored path is relative to the skill folder, because the folder prefix is cut off.
        self.skill_.files.push_back({self.paths_[n].substr(self.prefix_.size()), std::move(*file)});
      }
      // The chain goes on whether or not this file was kept.
      self.get_companion(n + 1);
    });
  }

  // Wraps bounded_get so each continuation gets the Fetch by reference. The captured shared
  // pointer is the object's only owner once fetch_skill_md has returned, and it keeps the object
  // alive while the request is in flight.
  template <class Next>
  void get(const std::string& url, Next next) {
    bounded_get(client_, url, [self = shared_from_this(), next](Result<std::string> body) {
      next(*self, std::move(body));
    });
  }

  std::shared_ptr<const AppHandle> app_;
  std::string id_;
  CatalogId parsed_;
  HttpClient client_;
  Then<SkillMd> done_;
  // Filled by try_branch before get_skill_file reads its branch, path and tree.
  Located located_;
  std::string raw_base_;
  std::string prefix_;
  std::vector<std::string> paths_;
  // Accumulated across the steps, then moved into done_ at the end.
  SkillMd skill_;
};

}  // namespace

void fetch_skill_md(std::shared_ptr<const AppHandle> app, std::string_view id, Resume resume,
                    Then<SkillMd> done) {
  // The id is checked before any client exists, so a malformed id fails without a request. One
  // client is then shared by every request of the call.
  auto parsed_id = parse_id(id);
  if (!parsed_id) return done(err("id inválido: " + std::string(id)));
  auto client = http_client(std::move(resume));
  if (!client) return done(Error{client.error()});
  std::make_shared<Fetch>(std::move(app), std::string(id), std::move(*parsed_id), std::move(*client),
                          std::move(done))
      ->try_branch(0);
}

}  // namespace corvantis
