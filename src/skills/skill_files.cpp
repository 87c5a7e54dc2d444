#include "skills/skill_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "skills/atomic_write.h"
#include "skills/custom_folders.h"
#include "skills/destinations.h"
#include "skills/path_guard.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace fs = std::filesystem;

bool is_or_holds_a_root(const fs::path& folder, const std::vector<fs::path>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) { return path_within(root, {folder}); });
}

Result<std::string> read_skill(const AppHandle& app, const fs::path& path) {
  auto file = authorized_skill_file(path, authorized_roots(app));
  if (!file) return err(file.error());
  auto text = read_utf8_file(*file);
  if (!text) return err("read failed: " + text.error());
  return std::move(text).value();
}

Status save_skill(const AppHandle& app, const fs::path& path, std::string_view content) {
  auto file = authorized_skill_file(path, authorized_roots(app));
  if (!file) return err(file.error());
  if (file->parent_path().empty()) return err("no parent dir");
  if (file->filename().empty()) return err("no file name");
  // Synced before the rename: a crash must never leave an editor's SKILL.md empty.
  const std::string temp_name = pid_temp_name("." + path_text(file->filename()) + ".tmp-");
  return atomic_write(*file, content, temp_name, Sync::Yes);
}

Status copy_dir_recursive(const fs::path& from, const fs::path& to) {
  if (::mkdir(to.c_str(), 0777) != 0) return err(os_error_text(errno));
  std::error_code ec;
  fs::directory_iterator it(from, ec);
  if (ec) return err(os_error_text(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return err(os_error_text(ec));
    const fs::path source = it->path();
    const fs::path target = to / source.filename();
    const auto own = fs::symlink_status(source, ec);
    if (ec) return err(os_error_text(ec));
    if (fs::is_directory(own)) {
      if (Status copied = copy_dir_recursive(source, target); !copied) return copied;
    } else if (fs::is_symlink(own)) {
      return err("skill contém symlink (não suportado em mover/duplicar): " + path_text(source));
    } else if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) {
      return err(os_error_text(ec));  // also a device, socket or pipe: only regular files are copied
    }
  }
  if (ec) return err(os_error_text(ec));
  return {};
}

namespace {

// The root a move or duplicate lands in: a destination id, else a project
// folder's skills folder (whose error wins, the id's being dropped).
Result<fs::path> destination_root(const AppHandle& app, std::string_view destination) {
  if (auto root = resolve_destination_root(app, destination)) return std::move(root).value();
  return resolve_project_skill_root(fs::path(destination));
}

// Moves or copies `folder` to `target`, which nothing occupied a moment ago.
Status carry(const fs::path& folder, const fs::path& target, Duplicate duplicate) {
  if (duplicate == Duplicate::No) {
    if (std::rename(folder.c_str(), target.c_str()) != 0) return err("mover falhou: " + os_error_text(errno));
    return {};
  }
  // A copy into its own source would copy its copy again at every level
  // until paths grow too long, filling the disk on the way.
  if (path_within(target.parent_path(), {folder})) return err("duplicar falhou: o destino fica dentro da própria skill");
  struct stat st {};
  const bool occupied = ::lstat(target.c_str(), &st) == 0;  // a dangling link of that name
  if (Status copied = copy_dir_recursive(folder, target); !copied) {
    std::error_code ec;
    // Only what this copy created is removed; a link that blocked it stays.
    if (!occupied && fs::is_directory(fs::symlink_status(target, ec))) fs::remove_all(target, ec);
    return err("duplicar falhou: " + copied.error());
  }
  return {};
}

}  // namespace

Result<std::string> move_skill(const AppHandle& app, const fs::path& source, std::string_view destination,
                               Duplicate duplicate) {
  const auto roots = authorized_roots(app);
  auto file = authorized_skill_file(source, roots);
  if (!file) return err(file.error());
  const fs::path folder = file->parent_path();
  if (folder.empty()) return err("origem inválida");
  if (is_or_holds_a_root(folder, roots)) {
    return err("a pasta desta skill é uma raiz de skills (ou contém uma): mover ou duplicar levaria junto "
               "todas as skills dela");
  }

  auto root = destination_root(app, destination);
  if (!root) return err(root.error());
  if (!path_within(*root, roots)) return err("destino fora das pastas autorizadas");
  std::error_code ec;
  const fs::path canonical_root = fs::canonical(*root, ec);
  if (ec) return err("destino indisponível: " + os_error_text(ec));
  if (!fs::is_directory(canonical_root, ec)) return err("destino não é uma pasta");
  if (folder.has_relative_path() && folder.parent_path() == canonical_root) return err("a skill já está neste destino");
  const fs::path name = folder.filename();
  if (name.empty()) return err("nome de skill inválido");
  const fs::path target = canonical_root / name;
  if (fs::exists(target, ec)) return err("já existe em " + path_text(target));

  if (Status carried = carry(folder, target, duplicate); !carried) return err(carried.error());
  return path_text(target / "SKILL.md");
}

}  // namespace corvantis
