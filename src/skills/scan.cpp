#include "skills/scan.h"

#include <algorithm>
#include <map>

#include <dirent.h>
#include <sys/stat.h>

#include "skills/custom_folders.h"
#include "skills/dir_walk.h"
#include "skills/path_guard.h"
#include "skills/skill_reader.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr int kScanDepth = 8;

bool is_folder_followed(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file_followed(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Records of one scan, one per canonical skill file: a file met again adds
// its label to the first record.
class SkillCollector {
 public:
  void add(const fs::path& file, std::string_view label) {
    auto found = skill_from_file(file, label);
    if (!found) return;
    auto [it, inserted] = positions_.try_emplace(found->canonical, skills_.size());
    if (inserted) {
      skills_.push_back(std::move(found->skill));
      return;
    }
    auto& tools = skills_[it->second].tools;
    if (std::find(tools.begin(), tools.end(), label) == tools.end()) tools.emplace_back(label);
  }
  std::vector<DiscoveredSkill> take() { return std::move(skills_); }

 private:
  std::map<fs::path, size_t> positions_;
  std::vector<DiscoveredSkill> skills_;
};

// The skill file of an entry directly inside a built-in root, if it is one.
std::optional<fs::path> root_entry_skill_file(const fs::path& entry) {
  if (!is_folder_followed(entry)) {
    if (is_md(entry)) return entry;
    return std::nullopt;
  }
  if (fs::path skill = entry / "SKILL.md"; is_file_followed(skill)) return skill;
  std::optional<fs::path> first;
  walk_dir(
      entry, unpruned_walk(1),
      [&](const WalkEntry& e) {
        if (!is_md(e.path)) return true;
        first = e.path;
        return false;
      },
      [](const fs::path&) {});
  return first;
}

void scan_root(const fs::path& root, std::string_view label, SkillCollector& collector) {
  if (!is_folder_followed(root)) return;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  std::vector<fs::path> entries;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    // A hidden entry is skipped only when its name reads as text.
    if (name.starts_with('.') && is_valid_utf8(name)) continue;
    entries.push_back(root / name);
  }
  ::closedir(dir);
  for (const auto& entry : entries) {
    if (auto file = root_entry_skill_file(entry)) collector.add(*file, label);
  }
}

// Compares paths component by component, as "a/b/" and "a/./b" equal "a/b".
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  bool first = true;
  for (const auto& part : path) {
    if (part.empty() || (part == "." && !first)) continue;
    parts.push_back(part);
    first = false;
  }
  return parts;
}

std::optional<fs::path> parent_of(const fs::path& path) {
  if (path.empty() || (path.has_root_path() && !path.has_relative_path())) return std::nullopt;
  return path.parent_path();
}

std::optional<std::string> name_text(const fs::path& folder) {
  auto last = last_component(folder);
  if (!last) return std::nullopt;
  return utf8_text(*last);
}

// Climbs from the folder holding `file` up to the scanned folder (included)
// or the top of the path, and returns the first label `pick` gives.
template <class Pick>
std::optional<std::string> climb(const fs::path& file, const std::vector<fs::path>& scanned, Pick pick) {
  for (auto folder = parent_of(file); folder; folder = parent_of(*folder)) {
    if (auto label = pick(*folder)) return label;
    if (components(*folder) == scanned) break;
  }
  return std::nullopt;
}

std::string derived_label(const fs::path& file, const fs::path& scanned_folder,
                          const std::vector<fs::path>& scanned) {
  auto git_repository = [](const fs::path& folder) -> std::optional<std::string> {
    struct stat st {};
    if (::stat((folder / ".git").c_str(), &st) != 0) return std::nullopt;
    return name_text(folder);
  };
  auto skills_owner = [](const fs::path& folder) -> std::optional<std::string> {
    if (last_component(folder) != fs::path("skills")) return std::nullopt;
    auto owner = parent_of(folder);
    if (!owner) return std::nullopt;
    if (auto owner_name = name_text(*owner); owner_name && owner_name->starts_with('.')) {
      if (auto above = parent_of(*owner)) owner = above;
    }
    return name_text(*owner);
  };
  if (auto label = climb(file, scanned, git_repository)) return *label;
  if (auto label = climb(file, scanned, skills_owner)) return *label;
  if (auto label = name_text(scanned_folder)) return *label;
  return "Custom";
}

}  // namespace

void sort_skills(std::vector<DiscoveredSkill>& skills) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(skills.size());
  for (size_t i = 0; i < skills.size(); ++i) keys.emplace_back(unicode_lower(skills[i].name), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<DiscoveredSkill> sorted;
  sorted.reserve(skills.size());
  for (const auto& key : keys) sorted.push_back(std::move(skills[key.second]));
  skills = std::move(sorted);
}

std::vector<DiscoveredSkill> scan_tool_roots() {
  auto home = home_dir();
  if (!home) return {};
  SkillCollector collector;
  for (const auto& row : kToolRoots) scan_root(resolve_row(*home, row), row.label, collector);
  auto skills = collector.take();
  sort_skills(skills);
  return skills;
}

Result<std::vector<DiscoveredSkill>> scan_folder(const fs::path& folder,
                                                 std::optional<std::string_view> label) {
  if (names_no_file(folder) || !is_folder_followed(folder))
    return err("folder not found: " + path_text(folder));
  std::optional<std::string> given;
  if (label) {
    if (auto trimmed = trim_white_space(*label); !trimmed.empty()) given = std::string(trimmed);
  }
  const auto scanned = components(folder);
  SkillCollector collector;
  walk_dir(
      folder, pruning_walk(kScanDepth),
      [&](const WalkEntry& entry) {
        const std::string_view name =
            entry.depth == 0 ? std::string_view(entry.path.filename().native()) : entry.name;
        if (name != "SKILL.md" || !is_file_followed(entry.path)) return true;
        collector.add(entry.path, given ? *given : derived_label(entry.path, folder, scanned));
        return true;
      },
      [](const fs::path&) {});
  auto skills = collector.take();
  sort_skills(skills);
  return skills;
}

std::vector<DiscoveredSkill> scan_all(const AppHandle& app) {
  auto skills = scan_tool_roots();
  for (const auto& custom : get_custom_folders(app)) {
    auto found = scan_folder(custom.path, "Project");
    if (!found) continue;
    std::move(found->begin(), found->end(), std::back_inserter(skills));
  }
  sort_skills(skills);
  return skills;
}

Result<std::vector<DiscoveredSkill>> scan_skills_folder(const AppHandle&, const std::string& path,
                                                        const std::optional<std::string>& name) {
  if (name) return scan_folder(path, std::string_view(*name));
  return scan_folder(path);
}

}  // namespace corvantis
