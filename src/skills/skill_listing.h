// The files of one skill folder, for the page's file tree. The SKILL.md path
// passes the path guard first; the folder holding its canonical form is
// walked three levels deep without following links, leaving out every entry
// (file or folder) with an ignored name, and the program's own temporaries
// (temp_files.h). Only metadata is read. Folders come
// first, then files, each ascending by relPath compared byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/app_handle.h"
#include "skills/result.h"

namespace corvantis {

struct SkillFileEntry {
  std::string name;     // the entry's own name
  std::string rel_path; // below the skill folder, joined by "/" (backslashes too)
  bool is_dir = false;  // a link to a folder is not one
  std::uint64_t size_bytes = 0;  // the entry's own length, links not followed
  std::uint64_t mtime_ms = 0;    // links followed; 0 for a broken link

  bool operator==(const SkillFileEntry&) const = default;
};

// The guard's own error text when it refuses `skill_md`; "no parent dir"
// when the guarded path has none. An unlistable folder gives an empty list.
Result<std::vector<SkillFileEntry>> list_skill_files(const AppHandle& app, const std::string& skill_md);

// {"name","relPath","isDir","sizeBytes","mtimeMs"}: the library's only
// camelCase record.
void to_json(nlohmann::ordered_json& j, const SkillFileEntry& entry);

}  // namespace corvantis
