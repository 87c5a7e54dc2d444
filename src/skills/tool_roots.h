// The agents' own skill folders: the fixed nine-row table, the home folder
// that turns its relative rows into paths, and the name rule by which every
// walk of the skill library prunes folders. HOME is read afresh at every use;
// unset or not valid UTF-8 means no home folder and so no built-in roots.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/result.h"

namespace corvantis {

struct ToolRootRow {
  std::string_view label;
  std::string_view folder;  // relative to the home folder unless it begins with "/"
};

// Order matters: discovery order, the row a label resolves to (the first),
// and the order of destinations.
inline constexpr std::array<ToolRootRow, 9> kToolRoots = {{
    {"Global", ".agents/skills"},
    {"OpenClaw", ".openclaw/plugin-skills"},
    {"OpenClaw", "clawd/skills"},
    {"OpenClaw", "/usr/lib/node_modules/openclaw/skills"},
    {"Claude Code", ".claude/skills"},
    {"Codex", ".codex/skills"},
    {"Cursor", ".cursor/skills"},
    {"Amp", ".config/amp/skills"},
    {"Windsurf", ".codeium/windsurf/memories"},
}};

// $HOME when set and valid UTF-8 (an empty value counts, unchanged).
std::optional<std::filesystem::path> home_dir();

// One row of the table as a path under `home`.
std::filesystem::path resolve_row(const std::filesystem::path& home, const ToolRootRow& row);

struct LabelledRoot {
  std::string label;
  std::filesystem::path root;
};

// The nine rows as paths, in table order; empty without a home folder (the
// absolute row included).
std::vector<LabelledRoot> built_in_labelled_roots();
std::vector<std::filesystem::path> built_in_roots();

// The folder of the first row whose label is exactly `label`; nothing for an
// unknown label or without a home folder. Existence is not tested.
std::optional<std::filesystem::path> resolve_label_root(std::string_view label);

// The skills folder of a project folder: the folder itself when its last
// component is "skills", else its ".agents/skills", else its "skills",
// whichever is a folder now; none below a folder that names no file (a NUL
// in its text), which is not looked at.
Result<std::filesystem::path> resolve_project_skill_root(const std::filesystem::path& folder);

// Folders that walks never enter (below their starting folder): names that
// begin with "." other than the agents' own dot-folders, "target" and
// "node_modules". `name` is the folder's name as text (U+FFFD for bad bytes).
bool is_ignored_dir_name(std::string_view name);
bool is_ignored_dir_name(const std::filesystem::path& name);
inline bool is_ignored_dir_name(const std::string& name) {
  return is_ignored_dir_name(std::string_view(name));
}
inline bool is_ignored_dir_name(const char* name) {
  return is_ignored_dir_name(std::string_view(name));
}

}  // namespace corvantis
