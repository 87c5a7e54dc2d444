// The records of the remote catalog: a search hit, a fetched skill and its
// companion files. Each is written as JSON with its keys in field order;
// only the companion files are ever read back (from the page, for an
// install), and that reading is strict about their shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/result.h"

namespace corvantis {

// One catalog search hit; a field the catalog sent nothing usable for keeps
// its default.
struct CatalogSkill {
  std::string id;  // owner/repository/skill-name
  std::string name;
  std::int64_t installs = 0;
  std::string source;

  bool operator==(const CatalogSkill&) const = default;
};

// A companion file of a skill: `path` relative to the skill folder, "/"
// between components; `content` valid UTF-8.
struct SkillAsset {
  std::string path;
  std::string content;

  bool operator==(const SkillAsset&) const = default;
};

// A fetched catalog skill: its SKILL.md text, where that came from, and the
// companion files that could be read as text, in repository order.
struct SkillMd {
  std::string content;
  std::string source_url;
  std::vector<SkillAsset> files;

  bool operator==(const SkillMd&) const = default;
};

nlohmann::ordered_json catalog_skill_to_json(const CatalogSkill& skill);
nlohmann::ordered_json catalog_skills_to_json(const std::vector<CatalogSkill>& skills);
nlohmann::ordered_json skill_asset_to_json(const SkillAsset& asset);
nlohmann::ordered_json skill_md_to_json(const SkillMd& skill);
// So that nlohmann::json j = hits; writes the same forms (key order kept
// only by ordered_json).
void to_json(nlohmann::json& j, const CatalogSkill& skill);
void to_json(nlohmann::ordered_json& j, const CatalogSkill& skill);
void to_json(nlohmann::json& j, const SkillAsset& asset);
void to_json(nlohmann::ordered_json& j, const SkillAsset& asset);
void to_json(nlohmann::json& j, const SkillMd& skill);
void to_json(nlohmann::ordered_json& j, const SkillMd& skill);

// The `files` argument of an install: null (or absent, which the caller
// passes as null) means none; else an array whose elements are either
// {"path": text, "content": text} (other keys ignored) or [path, content].
// Anything else fails with the decode texts of json_codec ("invalid type:
// integer `1`, expected struct SkillAsset").
Result<std::vector<SkillAsset>> decode_skill_assets(const nlohmann::json& files);

}  // namespace corvantis
