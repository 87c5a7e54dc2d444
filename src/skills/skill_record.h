// The two records that describe where skills live, with their JSON forms.
// `DiscoveredSkill` is written compactly with exactly its nine keys in field
// order; it is read back (from the scan index only) as such an object in any
// key order, unknown keys skipped, or as an array of the nine values.
// `CustomFolder` is written as {"path", "name"} with "name": null when there
// is none; it is read as an object or as an array [path] / [path, name], and,
// in the file only, as a plain path string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/result.h"

namespace corvantis {

struct DiscoveredSkill {
  std::string id;  // canonical path of the skill file (the path as found when that fails)
  std::string name;
  std::string description;
  std::string version;
  std::vector<std::string> tools;  // root labels, the discovering root first
  std::string path;                // the skill file's path as found
  std::uint64_t mtime_ms = 0;
  std::uint64_t size_bytes = 0;
  std::string content;  // always empty in scan results

  bool operator==(const DiscoveredSkill&) const = default;
};

struct CustomFolder {
  std::string path;
  std::optional<std::string> name;

  bool operator==(const CustomFolder&) const = default;
};

nlohmann::ordered_json skill_to_json(const DiscoveredSkill& skill);
Result<DiscoveredSkill> skill_from_json(const nlohmann::json& value);
Result<std::vector<DiscoveredSkill>> skills_from_json(const nlohmann::json& value);

nlohmann::ordered_json folder_to_json(const CustomFolder& folder);
nlohmann::ordered_json folders_to_json(const std::vector<CustomFolder>& folders);

// So that nlohmann::json j = skills; writes the same forms (key order kept
// only by ordered_json).
void to_json(nlohmann::json& j, const DiscoveredSkill& skill);
void to_json(nlohmann::ordered_json& j, const DiscoveredSkill& skill);
void to_json(nlohmann::json& j, const CustomFolder& folder);
void to_json(nlohmann::ordered_json& j, const CustomFolder& folder);

// Whether a plain string stands for a folder: only in custom_folders.json.
enum class PlainPathEntries : bool { Refused, Accepted };
Result<CustomFolder> folder_from_json(const nlohmann::json& value,
                                      PlainPathEntries plain = PlainPathEntries::Refused);
Result<std::vector<CustomFolder>> folders_from_json(const nlohmann::json& value,
                                                    PlainPathEntries plain = PlainPathEntries::Refused);

}  // namespace corvantis
