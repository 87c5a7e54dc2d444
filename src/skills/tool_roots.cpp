/*
 * Turns the fixed table of agent skill folders into paths under $HOME. It locates a project's
 * skills folder and decides which folder names walks skip. Every lookup reads HOME again, so a
 * changed environment takes effect at the next call.
 */
#include "skills/tool_roots.h"

#include <cstdlib>

#include "skills/path_guard.h"
#include "skills/text.h"

namespace corvantis {

std::optional<std::filesystem::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (!home || !is_valid_utf8(home)) return std::nullopt;
  return std::filesystem::path(home);
}

std::filesystem::path resolve_row(const std::filesystem::path& home, const ToolRootRow& row) {
  // Absolute rows are used as they are, but only once a home folder exists.
  if (row.folder.starts_with('/')) return std::filesystem::path(row.folder);
  return home / row.folder;
}

std::vector<LabelledRoot> built_in_labelled_roots() {
  std::vector<LabelledRoot> roots;
  auto home = home_dir();
  if (!home) return roots;
  roots.reserve(kToolRoots.size());
  for (const auto& row : kToolRoots) roots.push_back({std::string(row.label), resolve_row(*home, row)});
  return roots;
}

std::vector<std::filesystem::path> built_in_roots() {
  std::vector<std::filesystem::path> roots;
  for (auto& labelled : built_in_labelled_roots()) roots.push_back(std::move(labelled.root));
  return roots;
}

std::optional<std::filesystem::path> resolve_label_root(std::string_view label) {
  auto home = home_dir();
  if (!home) return std::nullopt;
  for (const auto& row : kToolRoots) {
    if (row.label == label) return resolve_row(*home, row);
  }
  return std::nullopt;
}

Result<std::filesystem::path> resolve_project_skill_root(const std::filesystem::path& folder) {
  // A path without a last component compares unequal to "skills" and falls through to the
  // candidates.
  if (last_component(folder) == std::filesystem::path("skills")) return folder;
  for (const char* candidate : {".agents/skills", "skills"}) {
    std::error_code ec;
    auto path = folder / candidate;
    if (!names_no_file(folder) && std::filesystem::is_directory(path, ec)) return path;
  }
  return err("nenhuma pasta de skills encontrada em " + path_text(folder) +
             " (esperado skills/ ou .agents/skills/)");
}

bool is_ignored_dir_name(std::string_view name) {
  if (name == "target" || name == "node_modules") return true;
  if (!name.starts_with('.')) return false;
  // These agent dot-folders are entered even though their names begin with ".".
  for (std::string_view kept :
       {".codex", ".agents", ".claude", ".cursor", ".config", ".codeium", ".openclaw"}) {
    if (name == kept) return false;
  }
  return true;
}

bool is_ignored_dir_name(const std::filesystem::path& name) {
  // Replacing bad bytes cannot turn a name into one of the kept dot-names,
  // and the rule looks only at the first byte otherwise.
  return is_ignored_dir_name(std::string_view(name.native()));
}

}  // namespace corvantis
