#include "skills/removal.h"

#include <cerrno>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "skills/custom_folders.h"
#include "skills/path_guard.h"
#include "skills/skill_files.h"
#include "skills/text.h"
#include "skills/zip_archive.h"

namespace corvantis {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRootRefused =
    "a pasta é uma raiz de skills (ou contém uma): remover apagaria junto todas as skills dela";

struct Split {
  fs::path parent;  // "" for a single relative component
  fs::path name;
};

// The path's parent as written and its last component; trailing separators
// and "." are not components. Nothing for "" and "/".
std::optional<Split> split_last(const fs::path& path) {
  std::vector<fs::path> parts(path.begin(), path.end());
  while (!parts.empty() && (parts.back().empty() || parts.back() == ".")) parts.pop_back();
  if (parts.empty() || (parts.size() == 1 && parts.front() == path.root_path())) return std::nullopt;
  Split split;
  split.name = parts.back();
  parts.pop_back();
  for (const auto& part : parts) split.parent /= part;
  return split;
}

}  // namespace

Status remove_dir_tree(const fs::path& folder, Archive archive) {
  struct stat st {};
  if (archive == Archive::Yes) {
    // A copy of anything but a folder would be an archive of nothing.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err("o caminho não é uma pasta: nada a arquivar");
    if (auto copy = write_zip_copy(folder); !copy) return err(copy.error());
  }
  if (::lstat(folder.c_str(), &st) != 0) return err("remover skill: " + os_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return err("remover skill: " + os_error_text(ENOTDIR));
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) return err("remover skill: " + os_error_text(ec));
  return {};
}

Status remove_skill(const AppHandle& app, const fs::path& path, Archive archive) {
  const auto roots = authorized_roots(app);
  auto file = authorized_skill_file(path, roots);
  if (!file) return err(file.error());
  const fs::path folder = file->parent_path();
  if (folder.empty()) return err("pasta da skill inválida");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return err("pasta da skill não encontrada");
  if (is_or_holds_a_root(folder, roots)) return err(std::string(kRootRefused));
  return remove_dir_tree(folder, archive);
}

Status remove_orphan(const AppHandle& app, const fs::path& path, Archive archive) {
  if (names_no_file(path)) return err("pasta inválida: " + os_error_text(EINVAL));
  const auto roots = authorized_roots(app);
  const auto given = split_last(path);
  if (!given) return err("caminho de órfã inválido");
  if (!path_within(given->parent, roots)) return err("caminho fora das raízes autorizadas");
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return err("pasta inválida: " + os_error_text(ec));
  const fs::path canonical_parent = fs::canonical(given->parent, ec);
  if (ec) return err("pasta inválida: " + os_error_text(ec));
  if (!canonical.has_relative_path() || canonical.parent_path() != canonical_parent) {
    return err("a pasta não é filha direta da raiz informada");
  }
  if (fs::is_regular_file(canonical / "SKILL.md", ec)) {
    return err("a pasta contém um SKILL.md — use a remoção normal de skill");
  }

  // A link is the orphan itself: deleting through it would take a folder that
  // is not an orphan and leave the link dangling.
  // Its own place, as a trailing slash would make the system follow it.
  const fs::path own = canonical_parent / given->name;
  if (fs::is_symlink(fs::symlink_status(own, ec))) {
    if (archive == Archive::Yes) {
      return err("o caminho é um link simbólico: não há conteúdo próprio para arquivar (remova sem arquivar)");
    }
    if (::unlink(own.c_str()) != 0) return err("remover skill: " + os_error_text(errno));
    return {};
  }
  if (is_or_holds_a_root(canonical, roots)) return err(std::string(kRootRefused));
  return remove_dir_tree(canonical, archive);
}

}  // namespace corvantis
