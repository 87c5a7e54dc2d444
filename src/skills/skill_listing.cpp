/*
 * Lists a skill folder's entries once the path guard accepts its SKILL.md. walk_dir goes three
 * levels below the folder through pruning_walk; the callback skips the folder itself, ignored
 * names and leftover temporaries, and turns every other entry into a SkillFileEntry. The result is
 * then stable-sorted, folders first, then by rel_path.
 */
#include "skills/skill_listing.h"

#include <algorithm>

#include <sys/stat.h>

#include "skills/custom_folders.h"
#include "skills/dir_walk.h"
#include "skills/path_guard.h"
#include "skills/skill_reader.h"
#include "skills/temp_files.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// The three levels promised by the header, handed to pruning_walk.
constexpr int kListingDepth = 3;

std::string rel_path_text(const fs::path& entry, const fs::path& folder) {
  const auto& whole = entry.native();
  const auto& prefix = folder.native();
  std::string rel;
  // The entry must be strictly longer than the folder and begin with its bytes: folder "/a/s" and
  // entry "/a/s/refs/x.md" give "refs/x.md"; otherwise the whole path text is used.
  if (whole.size() > prefix.size() && whole.compare(0, prefix.size(), prefix) == 0) {
    // The walk joins names below the folder with one separator, unless the
    // folder already ends in one (the file-system root).
    size_t from = prefix.size();
    if (whole[from] == '/') ++from;
    rel = path_text(whole.substr(from));
  } else {
    rel = path_text(entry);
  }
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return rel;
}

// A temporary left in the folder by a killed process is no file of the skill.
bool is_leftover(const WalkEntry& walked) {
  // The entry kind picks which temporary naming rule applies; links and other kinds are never
  // leftovers.
  if (walked.kind == EntryKind::File) return is_temporary(walked.name, TempKind::File);
  if (walked.kind == EntryKind::Folder) return is_temporary(walked.name, TempKind::Folder);
  return false;
}

SkillFileEntry entry_of(const WalkEntry& walked, const fs::path& folder) {
  SkillFileEntry entry;
  entry.name = lossy_utf8(walked.name);
  entry.rel_path = rel_path_text(walked.path, folder);
  entry.is_dir = walked.kind == EntryKind::Folder;
  struct stat st {};
  // lstat gives a link's own length; when it fails, size_bytes stays 0.
  if (::lstat(walked.path.c_str(), &st) == 0) entry.size_bytes = static_cast<std::uint64_t>(st.st_size);
  entry.mtime_ms = mtime_ms(walked.path);
  return entry;
}

}  // namespace

Result<std::vector<SkillFileEntry>> list_skill_files(const AppHandle& app, const std::string& skill_md) {
  auto guarded = authorized_skill_file(skill_md, authorized_roots(app));
  if (!guarded) return err(guarded.error());
  // A path like "/" is its own parent and has no skill folder to list.
  if (!guarded->has_parent_path() || guarded->parent_path() == *guarded) return err("no parent dir");
  const fs::path folder = guarded->parent_path();

  std::vector<SkillFileEntry> entries;
  walk_dir(
      folder, pruning_walk(kListingDepth),
      [&](const WalkEntry& walked) {
        // Folders with ignored names never reach here; files with them are
        // left out as well.
        if (walked.depth == 0 || is_ignored_dir_name(walked.name) || is_leftover(walked)) return true;
        entries.push_back(entry_of(walked, folder));
        return true;
      },
      [](const fs::path&) {});
  // Returning true for a folder against a file puts folders first; within a group std::string's <
  // compares bytes, so "a/b" precedes "a_b" ('/' is 0x2F, '_' 0x5F).
  std::stable_sort(entries.begin(), entries.end(), [](const SkillFileEntry& a, const SkillFileEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.rel_path < b.rel_path;
  });
  return entries;
}

void to_json(nlohmann::ordered_json& j, const SkillFileEntry& entry) {
  j = nlohmann::ordered_json{{"name", entry.name},
                             {"relPath", entry.rel_path},
                             {"isDir", entry.is_dir},
                             {"sizeBytes", entry.size_bytes},
                             {"mtimeMs", entry.mtime_ms}};
}

}  // namespace corvantis
