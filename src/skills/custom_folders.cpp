/*
 * Reads and rewrites the custom folder list stored as JSON in the configuration folder, and
 * derives the scan roots from it. Reading turns every failure into an empty list. Writing creates
 * the folder, serializes the list, replaces the file atomically, and only then emits
 * "skills-changed".
 */
#include "skills/custom_folders.h"

#include "skills/atomic_write.h"
#include "skills/json_codec.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {

Result<std::filesystem::path> custom_folders_path(const AppHandle& app) {
  auto dir = app.config_dir();
  if (!dir) return err("config dir unavailable: " + dir.error());
  return *dir / "custom_folders.json";
}

std::vector<CustomFolder> get_custom_folders(const AppHandle& app) {
  auto path = custom_folders_path(app);
  if (!path) return {};
  auto text = read_utf8_file(*path);
  if (!text) return {};
  auto parsed = parse_json_strict(*text);
  if (!parsed) return {};
  auto folders = folders_from_json(*parsed, PlainPathEntries::Accepted);
  if (!folders) return {};
  return std::move(*folders);
}

Status set_custom_folders(const AppHandle& app, const std::vector<CustomFolder>& folders) {
  auto target = custom_folders_path(app);
  if (!target) return Error{target.error()};
  const auto folder = target->parent_path();
  // An empty config path would leave no parent folder; this guard runs before create_directories
  // is given an empty path.
  if (folder.empty()) return err("no config dir");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return err("create config dir failed: " + os_error_text(ec));
  auto text = dump_pretty(folders_to_json(folders));
  if (!text) return err("serialize failed: " + text.error());
  // A temporary file that could not be written whole is removed as well: it
  // is never read, and on a full disk it would only take more room.
  if (auto written = atomic_write(*target, *text, pid_temp_name(".custom_folders.json.tmp-")); !written) {
    return written;
  }
  // This is reached only after the rename succeeds, so listeners never see the event for a write
  // that failed.
  app.emit("skills-changed", nullptr);
  return {};
}

std::vector<std::filesystem::path> authorized_roots(const AppHandle& app) {
  auto roots = built_in_roots();
  // Built-in roots come first, then custom folders in file order; duplicates are kept.
  for (auto& folder : get_custom_folders(app)) roots.emplace_back(std::move(folder.path));
  return roots;
}

}  // namespace corvantis
