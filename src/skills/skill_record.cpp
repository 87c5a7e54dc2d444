/*
 * Converts the two skill records to and from JSON. The writers build ordered_json objects whose
 * keys follow the struct fields. The skill reader gathers pointers to its nine values, from an
 * object by key or from an array by position. One routine then converts those values in field
 * order and stops at the first error. The folder reader accepts an object, a one- or two-element
 * array or, when the caller allows it, a bare string. It refuses any path that names no file, and
 * each list reader fails as a whole on its first bad element.
 */
#include "skills/skill_record.h"

#include <array>
#include <string_view>

#include "skills/json_codec.h"
#include "skills/path_guard.h"

namespace corvantis {
namespace {

using nlohmann::json;

// Record names that appear in type and length errors, so each message says which record was
// expected.
constexpr std::string_view kSkillRecord = "struct DiscoveredSkill";
constexpr std::string_view kFolderRecord = "struct CustomFolder";

// An empty array gives an empty list; the first element that is not a string fails the whole list.
Result<std::vector<std::string>> string_list(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto text = as_string(item);
    if (!text) return Error{text.error()};
    out.push_back(std::move(*text));
  }
  return out;
}

// JSON null reads as no name; any other non-string value is an error from as_string.
Result<std::optional<std::string>> optional_string(const json& value) {
  if (value.is_null()) return std::optional<std::string>();
  auto text = as_string(value);
  if (!text) return Error{text.error()};
  return std::optional<std::string>(std::move(*text));
}

// The nine values in field order, taken from an object or an array.
Result<DiscoveredSkill> skill_from_values(const std::array<const json*, 9>& v) {
  DiscoveredSkill skill;
  // These four targets take v[0] to v[3], so the order must stay that of kSkillKeys (id, name,
  // description, version).
  std::string* texts[] = {&skill.id, &skill.name, &skill.description, &skill.version};
  for (int i = 0; i < 4; ++i) {
    auto text = as_string(*v[i]);
    if (!text) return Error{text.error()};
    *texts[i] = std::move(*text);
  }
  // The remaining slots are read in order: 4 tools, 5 path, 6 mtime_ms, 7 size_bytes, 8 content.
  // The first field that fails is the one reported.
  auto tools = string_list(*v[4]);
  if (!tools) return Error{tools.error()};
  skill.tools = std::move(*tools);
  auto path = as_string(*v[5]);
  if (!path) return Error{path.error()};
  skill.path = std::move(*path);
  auto mtime = as_u64(*v[6]);
  if (!mtime) return Error{mtime.error()};
  skill.mtime_ms = *mtime;
  auto size = as_u64(*v[7]);
  if (!size) return Error{size.error()};
  skill.size_bytes = *size;
  auto content = as_string(*v[8]);
  if (!content) return Error{content.error()};
  skill.content = std::move(*content);
  return skill;
}

// A text with a NUL character names no folder, so it is no folder's path.
Result<std::string> folder_path(const json& value) {
  auto text = as_string(value);
  if (!text) return Error{text.error()};
  // The value is dumped compactly with invalid UTF-8 replaced, so that building the message cannot
  // throw on bad bytes.
  if (names_no_file(*text)) {
    return err("invalid value: string " + value.dump(-1, ' ', false, json::error_handler_t::replace) +
               ", expected a folder path without NUL characters");
  }
  return text;
}

// Index i names the value skill_from_values reads at slot i, and the order matches the keys
// written by skill_to_json.
constexpr std::array<std::string_view, 9> kSkillKeys = {"id",   "name",     "description", "version", "tools",
                                                        "path", "mtime_ms", "size_bytes",  "content"};

}  // namespace

nlohmann::ordered_json skill_to_json(const DiscoveredSkill& skill) {
  // ordered_json keeps insertion order, so the output keys appear in exactly this field order.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = skill.id;
  j["name"] = skill.name;
  j["description"] = skill.description;
  j["version"] = skill.version;
  j["tools"] = skill.tools;
  j["path"] = skill.path;
  j["mtime_ms"] = skill.mtime_ms;
  j["size_bytes"] = skill.size_bytes;
  j["content"] = skill.content;
  return j;
}

Result<DiscoveredSkill> skill_from_json(const json& value) {
  // Every slot is set before skill_from_values runs on each path that reaches it, so no null
  // pointer is dereferenced.
  std::array<const json*, 9> values{};
  if (value.is_array()) {
    // The length must be exactly nine: an array of 8 gives invalid_length(8, ...).
    if (value.size() != 9)
      return invalid_length(value.size(), std::string(kSkillRecord) + " with 9 elements");
    for (size_t i = 0; i < 9; ++i) values[i] = &value[i];
  } else if (value.is_object()) {
    for (size_t i = 0; i < 9; ++i) {
      // Keys are looked up in kSkillKeys order, so the first absent key in that order is the one
      // reported, and extra keys are ignored.
      auto it = value.find(kSkillKeys[i]);
      if (it == value.end()) return missing_field(kSkillKeys[i]);
      values[i] = &*it;
    }
  } else {
    return invalid_type(value, kSkillRecord);
  }
  return skill_from_values(values);
}

Result<std::vector<DiscoveredSkill>> skills_from_json(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<DiscoveredSkill> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto skill = skill_from_json(item);
    if (!skill) return Error{skill.error()};
    out.push_back(std::move(*skill));
  }
  return out;
}

nlohmann::ordered_json folder_to_json(const CustomFolder& folder) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["path"] = folder.path;
  // No name is written as null rather than left out; reading null back yields no name again, so a
  // folder survives the round trip unchanged.
  j["name"] = folder.name ? nlohmann::ordered_json(*folder.name) : nlohmann::ordered_json(nullptr);
  return j;
}

nlohmann::ordered_json folders_to_json(const std::vector<CustomFolder>& folders) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& folder : folders) j.push_back(folder_to_json(folder));
  return j;
}

void to_json(json& j, const DiscoveredSkill& skill) {
  j = skill_to_json(skill);
}
void to_json(nlohmann::ordered_json& j, const DiscoveredSkill& skill) {
  j = skill_to_json(skill);
}
void to_json(json& j, const CustomFolder& folder) {
  j = folder_to_json(folder);
}
void to_json(nlohmann::ordered_json& j, const CustomFolder& folder) {
  j = folder_to_json(folder);
}

Result<CustomFolder> folder_from_json(const json& value, PlainPathEntries plain) {
  CustomFolder folder;
  const json* path = nullptr;
  const json* name = nullptr;
  // A string given while plain entries are Refused matches no branch and ends in invalid_type.
  if (value.is_string() && plain == PlainPathEntries::Accepted) {
    path = &value;
  } else if (value.is_object()) {
    auto it = value.find("path");
    if (it == value.end()) return missing_field("path");
    path = &*it;
    // The "name" key is optional; without it, name stays empty, just as with null.
    if (auto n = value.find("name"); n != value.end()) name = &*n;
  } else if (value.is_array()) {
    // [] and arrays of three or more are refused, e.g. ["a","b","c"] gives invalid_length(3, ...).
    if (value.empty() || value.size() > 2) {
      return invalid_length(value.size(), std::string(kFolderRecord) + " with 1 or 2 elements");
    }
    path = &value[0];
    if (value.size() == 2) name = &value[1];
  } else {
    return invalid_type(value, kFolderRecord);
  }
  auto path_text = folder_path(*path);
  if (!path_text) return Error{path_text.error()};
  folder.path = std::move(*path_text);
  // Only a name that is present is converted; an absent name leaves folder.name empty.
  if (name) {
    auto name_text = optional_string(*name);
    if (!name_text) return Error{name_text.error()};
    folder.name = std::move(*name_text);
  }
  return folder;
}

Result<std::vector<CustomFolder>> folders_from_json(const json& value, PlainPathEntries plain) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<CustomFolder> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto folder = folder_from_json(item, plain);
    if (!folder) return Error{folder.error()};
    out.push_back(std::move(*folder));
  }
  return out;
}

}  // namespace corvantis
