// Finding skills on disk, without caches. The built-in roots are listed one
// level deep (a folder's SKILL.md, else its first Markdown file; a loose
// Markdown file is a skill too), one file reached through several rows being
// one record with every label. A folder tree is walked for files named
// exactly SKILL.md. Every list comes back sorted by the full lower-case form
// of the name, bytewise and stable. Folders are walked and files read on
// several threads, and merged in the order of the serial walk, so no result
// depends on the number of threads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/app_handle.h"
#include "skills/result.h"
#include "skills/skill_record.h"

namespace corvantis {

// Sorts by unicode_lower(name) compared as UTF-8 bytes; equal keys keep
// their order.
void sort_skills(std::vector<DiscoveredSkill>& skills);

// Every skill of the built-in roots (none without a home folder), sorted.
std::vector<DiscoveredSkill> scan_tool_roots();

// Every SKILL.md below `folder` (depth 8, ignored folders pruned), labelled
// with `label` trimmed, or, without one, by the nearest folder holding .git,
// else the owner of a "skills" folder, else the scanned folder's own name,
// else "Custom". Fails only with "folder not found: {path}".
Result<std::vector<DiscoveredSkill>> scan_folder(const std::filesystem::path& folder,
                                                 std::optional<std::string_view> label = std::nullopt);

// The built-in roots, then each custom folder labelled "Project", sorted.
std::vector<DiscoveredSkill> scan_all(const AppHandle& app);

// The command scan_skills_folder: scan_folder with the name as label.
Result<std::vector<DiscoveredSkill>> scan_skills_folder(const AppHandle& app, const std::string& path,
                                                        const std::optional<std::string>& name);

}  // namespace corvantis
