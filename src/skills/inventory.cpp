#include "skills/inventory.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
constexpr unsigned kMaxOrphanThreads = 8;
// Below this many candidates per thread, starting a thread costs more than
// it saves.
constexpr std::size_t kCandidatesPerThread = 256;
// Folders to search below at once before the search below a custom folder
// is shared out between threads.
constexpr std::size_t kSearchStretches = 64;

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
using OpenDir = std::unique_ptr<DIR, DirCloser>;

// A folder directly inside an orphan root that may be an orphan: its name
// does not begin with "." and it is a folder, links followed.
struct Candidate {
  std::size_t root;  // index into the listed roots
  std::string name;
};

// The candidates of one root, in listing order. The entry's type from the
// listing spares a lookup for everything but links and unknown types.
void list_candidates(DIR* dir, std::size_t root, std::vector<Candidate>& out) {
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name(d->d_name);
    if (name == "." || name == ".." || name.front() == '.') continue;
    bool folder = d->d_type == DT_DIR;
    if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
      struct stat st {};
      folder = ::fstatat(::dirfd(dir), d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (folder) out.push_back({root, std::string(name)});
  }
}

bool is_file_at(int dir_fd, const char* name) {
  struct stat st {};
  return ::fstatat(dir_fd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// A SKILL.md, or a Markdown file (is_md) among the direct entries, looked
// for in listing order until the first. A folder that cannot be listed holds
// none. Lookups start from the root's open folder, not from the full path.
bool holds_markdown(int root_fd, const std::string& name) {
  if (is_file_at(root_fd, (name + "/SKILL.md").c_str())) return true;
  const int fd = ::openat(root_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  OpenDir dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string_view entry(d->d_name);
    if (entry == "." || entry == "..") continue;
    if (has_md_extension(entry) && is_file_at(fd, d->d_name)) return true;
  }
  return false;
}

// One level of the search for folders named "skill" or "skills" below a
// custom folder: the folders directly inside `folder` (open as `fd`, which
// this takes over), in listing order. A found one goes to `found`; one to
// look into, within the search depth, to `enter` with the open parent. Links
// are not entered, ignored names are pruned, and only folders are looked
// at, so files cost nothing but their listing.
template <class Found, class Enter>
void search_level(int fd, const fs::path& folder, int depth, Found found, Enter enter) {
  OpenDir dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    bool is_folder = d->d_type == DT_DIR;
    if (d->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_folder = ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!is_folder || is_ignored_dir_name(name)) continue;
    fs::path path = folder / name;
    if (is_skills_folder_name(name)) found(path);
    if (depth + 1 < kSkillsFolderSearchDepth) enter(fd, d->d_name, std::move(path), depth + 1);
  }
}

// The whole search below `folder`, depth first, a folder before what it holds.
void search_below(int fd, const fs::path& folder, int depth, std::vector<fs::path>& found) {
  search_level(
      fd, folder, depth, [&](const fs::path& path) { found.push_back(path); },
      [&](int parent, const char* name, fs::path path, int child_depth) {
        const int child = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) search_below(child, path, child_depth, found);
      });
}

// A stretch of the search's result in walk order: a folder found, or a
// folder whose search below is still to do.
struct Stretch {
  fs::path path;
  int depth = -1;  // -1 for a found folder
  std::vector<fs::path> found;  // the search below, once done
};

// Runs `visit(i)` once for every i below `count`, on up to `threads` threads.
template <class Visit>
void for_each_index(std::size_t count, unsigned threads, Visit visit) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) visit(i);
  };
  std::vector<std::jthread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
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

// The search below each custom folder is opened up level by level until
// there are enough folders to search below on several threads; their
// findings then take the places of those folders, so the order is that of
// one depth-first walk.
std::vector<fs::path> skills_folders_below(const fs::path& top) {
  std::vector<Stretch> stretches(1);
  stretches[0].path = top;
  stretches[0].depth = 0;
  auto pending = [&] {
    return std::count_if(stretches.begin(), stretches.end(), [](const Stretch& s) { return s.depth >= 0; });
  };
  while (pending() > 0 && static_cast<std::size_t>(pending()) < kSearchStretches) {
    std::vector<Stretch> next;
    for (auto& stretch : stretches) {
      if (stretch.depth < 0) {
        next.push_back(std::move(stretch));
        continue;
      }
      const int fd = ::open(stretch.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (stretch.depth > 0 ? O_NOFOLLOW : 0));
      if (fd < 0) continue;
      search_level(
          fd, stretch.path, stretch.depth, [&](const fs::path& path) { next.push_back({path, -1, {}}); },
          [&](int, const char*, fs::path path, int depth) { next.push_back({std::move(path), depth, {}}); });
    }
    stretches = std::move(next);
  }

  std::vector<Stretch*> open;
  for (auto& stretch : stretches) {
    if (stretch.depth >= 0) open.push_back(&stretch);
  }
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
      std::clamp(std::thread::hardware_concurrency(), 1u, kMaxOrphanThreads), open.size() / 16 + 1));
  for_each_index(open.size(), threads, [&](std::size_t i) {
    Stretch& stretch = *open[i];
    const int fd = ::open(stretch.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) search_below(fd, stretch.path, stretch.depth, stretch.found);
  });

  std::vector<fs::path> found;
  for (auto& stretch : stretches) {
    if (stretch.depth < 0) {
      found.push_back(std::move(stretch.path));
    } else {
      std::move(stretch.found.begin(), stretch.found.end(), std::back_inserter(found));
    }
  }
  return found;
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
    auto below = skills_folders_below(top);
    std::move(below.begin(), below.end(), std::back_inserter(roots));
  }
  return roots;
}

std::vector<OrphanEntry> scan_orphans(const std::vector<fs::path>& roots, unsigned threads) {
  // The roots are listed one after another; the candidates, most of them
  // skill folders that a single lookup of their SKILL.md settles, are then
  // examined on several threads, each result kept in its candidate's place.
  std::vector<const fs::path*> listed;
  std::vector<OpenDir> dirs;
  std::vector<Candidate> candidates;
  std::unordered_set<std::string> examined;
  for (const auto& root : roots) {
    if (!is_folder_followed(root) || !examined.insert(path_key(root)).second) continue;
    OpenDir dir(::opendir(root.c_str()));
    if (!dir) continue;
    list_candidates(dir.get(), listed.size(), candidates);
    listed.push_back(&root);
    dirs.push_back(std::move(dir));
  }

  if (threads == 0) {
    threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxOrphanThreads);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, candidates.size() / kCandidatesPerThread + 1));
  }
  std::vector<std::optional<OrphanEntry>> found(candidates.size());
  for_each_index(candidates.size(), threads, [&](std::size_t i) {
    const Candidate& c = candidates[i];
    if (holds_markdown(::dirfd(dirs[c.root].get()), c.name)) return;
    const fs::path& root = *listed[c.root];
    const fs::path folder = root / c.name;
    found[i] = OrphanEntry{path_text(folder), path_text(root), orphan_size(folder)};
  });

  std::vector<OrphanEntry> orphans;
  for (auto& orphan : found) {
    if (orphan) orphans.push_back(std::move(*orphan));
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
