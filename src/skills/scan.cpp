#include "skills/scan.h"

#include <algorithm>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include "skills/custom_folders.h"
#include "skills/dir_walk.h"
#include "skills/parallel.h"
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

// fs::path equality on POSIX compares elements, so runs of separators are
// one separator; nothing else is normalised (a trailing separator or "."
// stays an element). Canonical paths have no such runs and key as they are.
std::string element_key(const fs::path& path) {
  const std::string& text = path.native();
  if (text.find("//") == std::string::npos) return text;
  std::string key;
  key.reserve(text.size());
  for (char c : text) {
    if (c != '/' || key.empty() || key.back() != '/') key += c;
  }
  return key;
}

// Records of one scan, one per canonical skill file: a file met again adds
// its label to the first record. Files are read in parallel beforehand and
// merged here in the order of the serial walk.
class SkillCollector {
 public:
  void add(std::optional<SkillFile> found, std::string_view label) {
    if (!found) return;
    auto [it, inserted] = positions_.try_emplace(element_key(found->canonical), skills_.size());
    if (inserted) {
      skills_.push_back(std::move(found->skill));
      return;
    }
    auto& tools = skills_[it->second].tools;
    if (std::find(tools.begin(), tools.end(), label) == tools.end()) tools.emplace_back(label);
  }
  std::vector<DiscoveredSkill> take() { return std::move(skills_); }

 private:
  std::unordered_map<std::string, size_t> positions_;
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

struct RootEntry {
  fs::path path;
  std::string_view label;
  unsigned char type;                          // as listed, links not followed
  const std::optional<fs::path>* root_canonical;  // of the root it lies in
};

// The entries directly inside a built-in root, in listing order.
void list_root(const fs::path& root, std::string_view label, const std::optional<fs::path>& root_canonical,
               std::vector<RootEntry>& entries) {
  if (!is_folder_followed(root)) return;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    // A hidden entry is skipped only when its name reads as text.
    if (name.starts_with('.') && is_valid_utf8(name)) continue;
    entries.push_back({root / name, label, d->d_type, &root_canonical});
  }
  ::closedir(dir);
}

// The record of an entry directly inside a built-in root, if it is a skill.
// The common case, a real folder holding a real SKILL.md file, costs one
// open and no lookups: no link lies between the root and the file, so its
// canonical path is the root's own followed by the two names.
std::optional<SkillFile> read_root_entry(const RootEntry& entry) {
  if (entry.type == DT_DIR && *entry.root_canonical) {
    fs::path file = entry.path / "SKILL.md";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      std::optional<SkillFile> found;
      const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (regular) {
        found = skill_from_open_file(fd, &st, file, **entry.root_canonical / entry.path.filename() / "SKILL.md",
                                     entry.label);
      }
      ::close(fd);
      if (regular) return found;
    }
  }
  if (auto file = root_entry_skill_file(entry.path)) return skill_from_file(*file, entry.label);
  return std::nullopt;
}

// Lists the open folder `fd` and then walks each subfolder right after it,
// as the depth-first walk yields them, adding every path named exactly
// SKILL.md (whatever it is) in that order. Errors are skipped.
void walk_in_order(int fd, const std::string& path, int depth, std::vector<fs::path>& found) {
  std::vector<std::pair<std::string, bool>> entries;  // name, is a folder to enter
  (void)list_folder(fd, [&](const char* name, std::optional<EntryKind> kind) {
    if (!kind) return;
    const bool folder = *kind == EntryKind::Folder;
    if (folder && is_ignored_dir_name(name)) return;
    entries.emplace_back(name, folder && depth + 1 < kScanDepth);
  });
  for (const auto& [name, enter] : entries) {
    std::string entry = join_name(path, name);
    if (name == "SKILL.md") found.emplace_back(entry);
    if (!enter) continue;
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0) continue;
    walk_in_order(sub, entry, depth + 1, found);
    ::close(sub);
  }
}

// The paths named exactly SKILL.md below `folder` (depth 8, ignored folders
// pruned, links not entered), in the order of the depth-first walk. The
// folders directly inside `folder` are walked in parallel and their finds
// joined in listing order, which is the serial walk's order.
std::vector<fs::path> skill_file_candidates(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  struct Item {
    std::string name;
    std::string path;
    bool enter;
  };
  std::vector<Item> items;
  (void)list_folder(fd, [&](const char* name, std::optional<EntryKind> kind) {
    if (!kind) return;
    const bool is_folder = *kind == EntryKind::Folder;
    if (is_folder && is_ignored_dir_name(name)) return;
    items.push_back({name, join_name(folder.native(), name), is_folder && 1 < kScanDepth});
  });
  std::vector<std::vector<fs::path>> below(items.size());
  parallel_for(items.size(), [&](size_t i) {
    if (!items[i].enter) return;
    const int sub = ::openat(fd, items[i].name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0) return;
    walk_in_order(sub, items[i].path, 1, below[i]);
    ::close(sub);
  });
  ::close(fd);
  std::vector<fs::path> found;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == "SKILL.md") found.emplace_back(items[i].path);
    std::move(below[i].begin(), below[i].end(), std::back_inserter(found));
  }
  return found;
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
  std::vector<std::optional<fs::path>> canonical_roots(kToolRoots.size());
  std::vector<RootEntry> entries;
  for (size_t row = 0; row < kToolRoots.size(); ++row) {
    const fs::path root = resolve_row(*home, kToolRoots[row]);
    std::error_code ec;
    if (auto canonical = fs::canonical(root, ec); !ec) canonical_roots[row] = std::move(canonical);
    list_root(root, kToolRoots[row].label, canonical_roots[row], entries);
  }
  std::vector<std::optional<SkillFile>> found(entries.size());
  parallel_for(entries.size(), [&](size_t i) { found[i] = read_root_entry(entries[i]); });
  SkillCollector collector;
  for (size_t i = 0; i < entries.size(); ++i) collector.add(std::move(found[i]), entries[i].label);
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
  const std::vector<fs::path> candidates = skill_file_candidates(folder);
  std::vector<std::optional<SkillFile>> found(candidates.size());
  std::vector<std::string> labels(candidates.size());
  parallel_for(candidates.size(), [&](size_t i) {
    if (!is_file_followed(candidates[i])) return;
    labels[i] = given ? *given : derived_label(candidates[i], folder, scanned);
    found[i] = skill_from_file(candidates[i], labels[i]);
  });
  SkillCollector collector;
  for (size_t i = 0; i < candidates.size(); ++i) collector.add(std::move(found[i]), labels[i]);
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
