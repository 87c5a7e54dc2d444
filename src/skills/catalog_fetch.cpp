#include "skills/catalog_fetch.h"

#include <unicode/utf8.h>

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

std::optional<Located> locate_skill_file(HttpClient& client, const CatalogId& id) {
  for (const char* branch : {"main", "master"}) {
    const std::string url = "https://" + std::string(kGithubApiHost) + "/repos/" + id.owner + "/" + id.repository +
                            "/git/trees/" + branch + "?recursive=1";
    auto body = bounded_get(client, url);
    if (!body) continue;
    json parsed;
    try {
      parsed = json::parse(*body);
    } catch (const json::exception&) {
      continue;
    }
    if (!parsed.is_object()) continue;
    auto tree = parsed.find("tree");
    if (tree == parsed.end() || !tree->is_array()) continue;
    if (auto path = choose_skill_file(*tree, id.skill)) return Located{branch, std::move(*path), std::move(*tree)};
  }
  return std::nullopt;
}

// The decoder's account of the first ill-formed sequence.
std::string utf8_fault(std::string_view bytes) {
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

}  // namespace

Result<SkillMd> fetch_skill_md(const AppHandle& app, std::string_view id) {
  const auto parsed_id = parse_id(id);
  if (!parsed_id) return err("id inválido: " + std::string(id));
  auto client = http_client();
  if (!client) return Error{client.error()};

  auto located = locate_skill_file(*client, *parsed_id);
  if (!located) {
    return err("SKILL.md de \"" + parsed_id->skill + "\" não encontrada em " + parsed_id->owner + "/" +
               parsed_id->repository);
  }
  const std::string raw_base = "https://" + std::string(kGithubRawHost) + "/" + parsed_id->owner + "/" +
                               parsed_id->repository + "/" + located->branch + "/";

  SkillMd skill;
  skill.source_url = raw_base + located->path;
  auto body = bounded_get(*client, skill.source_url);
  if (!body) return Error{body.error()};
  if (!is_valid_utf8(*body)) return err("conteúdo inválido: " + utf8_fault(*body));
  skill.content = std::move(*body);

  const auto slash = located->path.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : located->path.substr(0, slash + 1);
  const auto paths = companion_paths(located->tree, prefix, located->path);
  const std::string id_text(id);
  for (std::size_t n = 1; n <= paths.size(); ++n) {
    const auto& path = paths[n - 1];
    try {
      app.emit(kDownloadProgressEvent, json{{"current", n}, {"id", id_text}, {"total", paths.size()}});
    } catch (...) {
      // Progress is a courtesy to the page; the download goes on without it.
    }
    auto file = bounded_get(*client, raw_base + path);
    if (!file || !is_valid_utf8(*file)) continue;  // pictures, archives, missing files
    skill.files.push_back({path.substr(prefix.size()), std::move(*file)});
  }
  return skill;
}

}  // namespace corvantis
