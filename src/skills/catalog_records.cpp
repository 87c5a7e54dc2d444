/*
 * Turns the catalog records into JSON objects whose keys follow field order, and decodes an
 * install's files argument back into SkillAsset values. The to_json overloads all delegate to the
 * *_to_json builders, so plain json and ordered_json get the same keys and values.
 * decode_skill_assets hands each element to asset_from_json and stops at the first one that fails.
 */
#include "skills/catalog_records.h"

#include <string_view>

#include "skills/json_codec.h"

namespace corvantis {
namespace {

using nlohmann::json;

constexpr std::string_view kAssetRecord = "struct SkillAsset";

// Accepts either [path, content] with exactly two elements or an object holding both keys; other
// keys are ignored. ["a"] fails with length 1. The path is checked before the content, so an
// object lacking both keys reports "path". Each value must be a string for as_string to accept it.
Result<SkillAsset> asset_from_json(const json& value) {
  const json* path = nullptr;
  const json* content = nullptr;
  if (value.is_array()) {
    if (value.size() != 2) return invalid_length(value.size(), std::string(kAssetRecord) + " with 2 elements");
    path = &value[0];
    content = &value[1];
  } else if (value.is_object()) {
    auto p = value.find("path");
    if (p == value.end()) return missing_field("path");
    auto c = value.find("content");
    if (c == value.end()) return missing_field("content");
    path = &*p;
    content = &*c;
  } else {
    return invalid_type(value, kAssetRecord);
  }
  SkillAsset asset;
  auto path_text = as_string(*path);
  if (!path_text) return Error{path_text.error()};
  asset.path = std::move(*path_text);
  auto content_text = as_string(*content);
  if (!content_text) return Error{content_text.error()};
  asset.content = std::move(*content_text);
  return asset;
}

}  // namespace

// ordered_json keeps insertion order, so the keys come out as id, name, installs, source.
nlohmann::ordered_json catalog_skill_to_json(const CatalogSkill& skill) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = skill.id;
  j["name"] = skill.name;
  j["installs"] = skill.installs;
  j["source"] = skill.source;
  return j;
}

nlohmann::ordered_json catalog_skills_to_json(const std::vector<CatalogSkill>& skills) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& skill : skills) j.push_back(catalog_skill_to_json(skill));
  return j;
}

nlohmann::ordered_json skill_asset_to_json(const SkillAsset& asset) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["path"] = asset.path;
  j["content"] = asset.content;
  return j;
}

nlohmann::ordered_json skill_md_to_json(const SkillMd& skill) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["content"] = skill.content;
  j["source_url"] = skill.source_url;
  // "files" is always written, as an empty array when the skill has no companion files.
  j["files"] = nlohmann::ordered_json::array();
  for (const auto& asset : skill.files) j["files"].push_back(skill_asset_to_json(asset));
  return j;
}

// nlohmann::json finds these overloads by argument-dependent lookup, so assigning a record to
// either JSON type goes through the same builders.
void to_json(json& j, const CatalogSkill& skill) { j = catalog_skill_to_json(skill); }
void to_json(nlohmann::ordered_json& j, const CatalogSkill& skill) { j = catalog_skill_to_json(skill); }
void to_json(json& j, const SkillAsset& asset) { j = skill_asset_to_json(asset); }
void to_json(nlohmann::ordered_json& j, const SkillAsset& asset) { j = skill_asset_to_json(asset); }
void to_json(json& j, const SkillMd& skill) { j = skill_md_to_json(skill); }
void to_json(nlohmann::ordered_json& j, const SkillMd& skill) { j = skill_md_to_json(skill); }

Result<std::vector<SkillAsset>> decode_skill_assets(const json& files) {
  std::vector<SkillAsset> out;
  // Null means no files and gives an empty list, not an error.
  if (files.is_null()) return out;
  if (!files.is_array()) return invalid_type(files, "a sequence");
  out.reserve(files.size());
  for (const auto& item : files) {
    auto asset = asset_from_json(item);
    // The first bad element fails the whole decode; no partial list is returned.
    if (!asset) return Error{asset.error()};
    out.push_back(std::move(*asset));
  }
  return out;
}

}  // namespace corvantis
