/*
 * Lists the places a skill can be moved to and maps a chosen id back to a root folder.
 * list_destinations builds Global, then each tool row not yet listed, then each custom folder with
 * id "folder:" plus its path, and lastly marks each one available when its path is an existing
 * directory. resolve_destination_root accepts the same ids: label roots first, then "folder:" ids
 * matched exactly against the current custom folder list.
 */
#include "skills/destinations.h"

#include <algorithm>

#include "skills/custom_folders.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

constexpr std::string_view kFolderPrefix = "folder:";

// The label of a custom folder: its trimmed name, else the last component of
// its path, else the whole path.
std::string folder_label(const CustomFolder& folder) {
  // A name made only of white space trims to empty and falls through to the path.
  if (folder.name) {
    std::string_view trimmed = trim_white_space(*folder.name);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  // For "/a/b" with no usable name, the label is "b".
  if (auto last = last_component(std::filesystem::path(folder.path))) return path_text(*last);
  return folder.path;
}

}  // namespace

nlohmann::ordered_json destination_to_json(const MoveDestination& destination) {
  nlohmann::ordered_json out;
  out["id"] = destination.id;
  out["label"] = destination.label;
  out["kind"] = destination.kind;
  out["path"] = destination.path;
  out["available"] = destination.available;
  return out;
}

nlohmann::ordered_json destinations_to_json(const std::vector<MoveDestination>& destinations) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& destination : destinations) out.push_back(destination_to_json(destination));
  return out;
}

void to_json(nlohmann::json& j, const MoveDestination& destination) { j = destination_to_json(destination); }
void to_json(nlohmann::ordered_json& j, const MoveDestination& destination) { j = destination_to_json(destination); }

std::vector<MoveDestination> list_destinations(const AppHandle& app) {
  std::vector<MoveDestination> list;
  // Global is listed only when resolve_label_root finds a root for it.
  if (auto global = resolve_label_root("Global")) {
    list.push_back({"Global", "Global", "global", path_text(*global)});
  }
  const auto home = home_dir();
  for (const auto& row : kToolRoots) {
    // A row whose label is already an id, such as "Global", or a label repeated by an earlier row,
    // is skipped.
    const bool listed = std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.id == row.label; });
    if (listed) continue;
    // Without a home folder, the row's bare folder text is used, so is_directory then tests it
    // relative to the current working directory.
    std::string path = home ? path_text(resolve_row(*home, row)) : std::string(row.folder);
    list.push_back({std::string(row.label), std::string(row.label), "tool", std::move(path)});
  }
  for (const auto& folder : get_custom_folders(app)) {
    list.push_back({std::string(kFolderPrefix) + folder.path, folder_label(folder), "folder", folder.path});
  }
  for (auto& destination : list) {
    std::error_code ec;
    // The error_code form turns a failed check into false instead of throwing.
    destination.available = std::filesystem::is_directory(destination.path, ec);
  }
  return list;
}

Result<std::filesystem::path> resolve_destination_root(const AppHandle& app, std::string_view id) {
  // Label ids are tried first, so a label wins over a custom folder id.
  if (auto root = resolve_label_root(id)) return *root;
  if (id.starts_with(kFolderPrefix)) {
    const std::string_view wanted = id.substr(kFolderPrefix.size());
    for (const auto& folder : get_custom_folders(app)) {
      if (folder.path != wanted) continue;
      // The first custom folder with exactly this path wins. A project skill root found inside it
      // is preferred; otherwise the folder itself is the root.
      auto skills = resolve_project_skill_root(folder.path);
      return skills ? *skills : std::filesystem::path(folder.path);
    }
  }
  return err("Destino desconhecido: " + std::string(id));
}

}  // namespace corvantis
