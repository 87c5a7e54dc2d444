// Where a skill can be moved, duplicated or installed: Global, then each tool
// label of the built-in table once (its first row), then every custom folder
// in list order. A destination id is a table label (exact, case-sensitive) or
// "folder:" followed by a custom folder's path exactly as stored. Nothing is
// kept between calls: HOME and the custom folder list are read afresh.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/app_handle.h"
#include "skills/result.h"

namespace corvantis {

struct MoveDestination {
  std::string id;
  std::string label;
  std::string kind;  // "global", "tool" or "folder"
  std::string path;
  bool available = false;  // `path` is an existing folder (links followed) at listing time

  bool operator==(const MoveDestination&) const = default;
};

// {"id","label","kind","path","available"} in that order.
nlohmann::ordered_json destination_to_json(const MoveDestination& destination);
nlohmann::ordered_json destinations_to_json(const std::vector<MoveDestination>& destinations);
// So that nlohmann::json j = destinations; writes the same form (key order
// kept only by ordered_json).
void to_json(nlohmann::json& j, const MoveDestination& destination);
void to_json(nlohmann::ordered_json& j, const MoveDestination& destination);

// Never fails: without HOME the table's relative folders are listed as they
// are written and there is no "global" entry.
std::vector<MoveDestination> list_destinations(const AppHandle& app);

// The folder an id stands for, not tested for existence: a label's folder
// (only with HOME), or for "folder:{path}" the custom folder's skills folder,
// else the custom folder itself. Else "Destino desconhecido: {id}".
Result<std::filesystem::path> resolve_destination_root(const AppHandle& app, std::string_view id);

}  // namespace corvantis
