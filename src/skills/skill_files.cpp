#include "skills/skill_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skills/atomic_write.h"
#include "skills/custom_folders.h"
#include "skills/destinations.h"
#include "skills/path_guard.h"
#include "skills/temp_files.h"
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
  sweep_stale_temporaries(file->parent_path());
  return atomic_write(*file, content, temp_name, Sync::Yes);
}

namespace {

// Syncs a file just written; 0 or the errno of the failure.
int sync_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
  }
  if (errno != EACCES) return errno;
  // A copy that its owner may not read (the source was read through its
  // group's or others' bits): sync the whole file system holding it instead.
  fd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::syncfs(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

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
    if (is_temporary(source.filename().native(), own)) continue;  // a killed process's leftover, not the skill's
    if (fs::is_directory(own)) {
      if (Status copied = copy_dir_recursive(source, target); !copied) return copied;
    } else if (fs::is_symlink(own)) {
      return err("skill contém symlink (não suportado em mover/duplicar): " + path_text(source));
    } else if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) {
      return err(os_error_text(ec));  // also a device, socket or pipe: only regular files are copied
    } else if (int error = sync_file(target)) {
      return err(os_error_text(error));
    }
  }
  if (ec) return err(os_error_text(ec));
  if (int error = fsync_folder(to)) return err(os_error_text(error));
  return {};
}

namespace {

// The root a move or duplicate lands in: a destination id, else a project
// folder's skills folder (whose error wins, the id's being dropped).
Result<fs::path> destination_root(const AppHandle& app, std::string_view destination) {
  if (auto root = resolve_destination_root(app, destination)) return std::move(root).value();
  return resolve_project_skill_root(fs::path(destination));
}

// Copies `folder` to `target` through a hidden temporary sibling that is
// synced whole before one rename puts it in place: a crash part-way leaves a
// temporary that no scan or listing shows and a later write here removes,
// never a half skill at `target`.
Status copy_into_place(const fs::path& folder, const fs::path& target) {
  const fs::path temp = target.parent_path() / temporary_folder_name(target.filename());
  struct stat st {};
  const bool occupied = ::lstat(temp.c_str(), &st) == 0;  // by this process id, but not this copy's to remove
  Status done = copy_dir_recursive(folder, temp);
  if (done) {
    if (int error = rename_no_replace(temp, target)) done = err(os_error_text(error));
  }
  if (!done) {
    std::error_code ignored;
    if (!occupied) fs::remove_all(temp, ignored);  // only what this copy created
    return err("duplicar falhou: " + done.error());
  }
  (void)fsync_folder(target.parent_path());  // the new entry; the copy is complete either way
  return {};
}

// Moves or copies `folder` to `target`, which nothing occupied a moment ago.
Status carry(const fs::path& folder, const fs::path& target, Duplicate duplicate) {
  const fs::path root = target.parent_path();
  // A copy into its own source would copy its copy again at every level
  // until paths grow too long, filling the disk on the way.
  if (duplicate == Duplicate::Yes && path_within(root, {folder})) {
    return err("duplicar falhou: o destino fica dentro da própria skill");
  }
  // Leftovers of killed processes neither travel with a moved skill (a copy
  // leaves them out) nor linger where it lands.
  sweep_stale_temporaries(root);
  if (duplicate == Duplicate::Yes) return copy_into_place(folder, target);
  sweep_stale_temporaries(folder);
  if (std::rename(folder.c_str(), target.c_str()) != 0) return err("mover falhou: " + os_error_text(errno));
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
