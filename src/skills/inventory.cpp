#include "skills/inventory.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

#include "skills/custom_folders.h"
#include "skills/dir_walk.h"
#include "skills/path_key.h"
#include "skills/scan_cache.h"
#include "skills/skill_reader.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr int kSkillsFolderSearchDepth = 4;

bool is_skills_folder_name(std::string_view name) { return name == "skill" || name == "skills"; }

bool stat_followed(const fs::path& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

bool is_folder_followed(const fs::path& path) {
  struct stat st {};
  return stat_followed(path, st) && S_ISDIR(st.st_mode);
}

bool is_file_followed(const fs::path& path) {
  struct stat st {};
  return stat_followed(path, st) && S_ISREG(st.st_mode);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls `visit` with each direct entry's name, in listing order, until it
// returns false. False when the folder cannot be opened.
template <class Visit>
bool for_each_entry(const fs::path& folder, Visit visit) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return false;
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    if (!visit(name)) break;
  }
  return true;
}

bool holds_markdown(const fs::path& folder) {
  if (is_file_followed(folder / "SKILL.md")) return true;
  bool found = false;
  for_each_entry(folder, [&](std::string_view name) {
    found = is_md(folder / name);
    return !found;
  });
  return found;
}

// Every file below the folder, links not entered; a link to a file counts
// its own length, not its target's.
std::uint64_t orphan_size(const fs::path& folder) {
  std::uint64_t total = 0;
  walk_dir(
      folder, unpruned_walk(INT_MAX),
      [&](const WalkEntry& e) {
        if (e.depth == 0) return true;
        const bool file = e.kind == EntryKind::File || (e.kind == EntryKind::Link && is_file_followed(e.path));
        struct stat own {};
        if (file && ::lstat(e.path.c_str(), &own) == 0) total += static_cast<std::uint64_t>(own.st_size);
        return true;
      },
      [](const fs::path&) {});
  return total;
}

void sort_bytewise(std::vector<OrphanEntry>& orphans) {
  std::stable_sort(orphans.begin(), orphans.end(),
                   [](const OrphanEntry& a, const OrphanEntry& b) { return a.path < b.path; });
}

}  // namespace

std::vector<InventoryIssue> name_issues(const std::vector<DiscoveredSkill>& skills) {
  std::unordered_map<std::string, std::vector<const DiscoveredSkill*>> groups;
  for (const auto& skill : skills) groups[unicode_lower(skill.name)].push_back(&skill);

  std::vector<InventoryIssue> issues;
  for (auto& [name, members] : groups) {
    if (members.size() < 2) continue;
    InventoryIssue issue;
    issue.name = name;
    const DiscoveredSkill* newest = members.front();
    for (const DiscoveredSkill* m : members) {
      issue.locations.push_back(m->path);
      issue.size_bytes += m->size_bytes;
      if (m->size_bytes != members.front()->size_bytes || m->mtime_ms != members.front()->mtime_ms) {
        issue.kind = IssueKind::Divergent;
      }
      if (m->mtime_ms >= newest->mtime_ms) newest = m;
    }
    issue.canonical = newest->path;
    issues.push_back(std::move(issue));
  }
  std::sort(issues.begin(), issues.end(),
            [](const InventoryIssue& a, const InventoryIssue& b) { return a.name < b.name; });
  return issues;
}

std::vector<fs::path> orphan_roots(const std::vector<fs::path>& built_in, const std::vector<CustomFolder>& custom) {
  std::vector<fs::path> roots = built_in;
  for (const auto& folder : custom) {
    const fs::path top = folder.path;
    if (auto last = last_component(top); last && is_skills_folder_name(last->native())) roots.push_back(top);
    walk_dir(
        top, pruning_walk(kSkillsFolderSearchDepth),
        [&](const WalkEntry& e) {
          if (e.depth > 0 && e.kind == EntryKind::Folder && is_skills_folder_name(e.name)) roots.push_back(e.path);
          return true;
        },
        [](const fs::path&) {});
  }
  return roots;
}

std::vector<OrphanEntry> scan_orphans(const std::vector<fs::path>& roots) {
  std::vector<OrphanEntry> orphans;
  std::unordered_set<std::string> examined;
  for (const auto& root : roots) {
    if (!is_folder_followed(root) || !examined.insert(path_key(root)).second) continue;
    for_each_entry(root, [&](std::string_view name) {
      const fs::path folder = root / name;
      if (name.front() != '.' && is_folder_followed(folder) && !holds_markdown(folder)) {
        orphans.push_back({path_text(folder), path_text(root), orphan_size(folder)});
      }
      return true;
    });
  }
  sort_bytewise(orphans);
  return orphans;
}

InventoryReport diagnose_inventory(const AppHandle& app) {
  const auto skills = scan_skills(app);
  InventoryReport report;
  report.total_skills = skills.size();
  for (const auto& skill : skills) report.total_bytes += skill.size_bytes;
  report.issues = name_issues(skills);
  // Named steps: the order of a call's arguments is left to the compiler.
  const auto built_in = built_in_roots();
  const auto custom = get_custom_folders(app);
  report.orphans = scan_orphans(orphan_roots(built_in, custom));
  return report;
}

void to_json(nlohmann::ordered_json& j, const InventoryIssue& issue) {
  j = nlohmann::ordered_json{{"name", issue.name},
                             {"kind", issue.kind == IssueKind::Duplicate ? "duplicate" : "divergent"},
                             {"locations", issue.locations},
                             {"size_bytes", issue.size_bytes},
                             {"canonical", nullptr}};
  if (issue.canonical) j["canonical"] = *issue.canonical;
}

void to_json(nlohmann::ordered_json& j, const OrphanEntry& orphan) {
  j = nlohmann::ordered_json{{"path", orphan.path}, {"root", orphan.root}, {"size_bytes", orphan.size_bytes}};
}

void to_json(nlohmann::ordered_json& j, const InventoryReport& report) {
  j = nlohmann::ordered_json{{"total_skills", report.total_skills},
                             {"total_bytes", report.total_bytes},
                             {"issues", report.issues},
                             {"orphans", report.orphans}};
}

}  // namespace corvantis
