// Reading, saving, moving and duplicating one skill, given the path of its
// SKILL.md. Each passes the path guard first and then works only on the
// canonical path it returns, so a skill reached through a link is read,
// saved, moved or copied at the link's target. The skill folder is the folder
// holding that SKILL.md; a move or duplicate carries it whole, under its own
// name, into the destination root. No events, no locks, no scan cache.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "skills/app_handle.h"
#include "skills/result.h"

namespace corvantis {

enum class Duplicate : bool { No, Yes };

// The file's text. Errors (English): the guard's text, "read failed: {error}".
Result<std::string> read_skill(const AppHandle& app, const std::filesystem::path& path);

// Replaces the file with `content` exactly: written and synced to
// ".SKILL.md.tmp-{pid}" beside it, then renamed over it; the saved file gets
// default permission bits. Stale temporaries in its folder are removed first. Errors: the guard's text, "no parent dir",
// "no file name", "write failed: {error}", "rename failed: {error}"; after
// any of them the file is as it was and no temporary file is left.
Status save_skill(const AppHandle& app, const std::filesystem::path& path, std::string_view content);

// Moves (one rename, never across file systems) or copies the skill folder
// into the root that `destination` names (a destination id, else a project
// folder's skills folder) and returns the new SKILL.md path as text. A copy
// is built and synced under a temporary name, then renamed into place, so the
// new skill appears whole or not at all. Stale temporaries (temp_files.h) in
// the root, and in a moved folder, are removed first; a copy leaves out all
// of them. Errors in Portuguese; after any of them no skill has changed.
Result<std::string> move_skill(const AppHandle& app, const std::filesystem::path& source,
                               std::string_view destination, Duplicate duplicate);

// Copies `from` into the new folder `to` (its parent must exist, it must
// not): folders recursively, files with their content and permission bits,
// each file and folder synced; the program's temporaries are left out. A
// symbolic link anywhere fails the copy; it stops at the first error and
// leaves what it copied.
Status copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `folder` is one of `roots` or holds one (both taken canonically):
// acting on it as a skill folder would take every skill of that root along.
bool is_or_holds_a_root(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& roots);

}  // namespace corvantis
