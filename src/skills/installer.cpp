#include "skills/installer.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skills/atomic_write.h"
#include "skills/destinations.h"
#include "skills/temp_files.h"
#include "skills/text.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

const std::string kBadAssetPath = "caminho de asset inválido";

bool is_folder_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A relative path without a ".." component or a NUL (the end of a path to
// the system). On Linux a backslash is an ordinary character of a file name
// and an empty component ("a//b") adds nothing, so both are accepted; the
// joined target is still checked to lie inside the temporary folder.
bool sound_asset_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  while (true) {
    const auto slash = path.find('/');
    if (path.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

// Whether `file` names something strictly inside `folder`, by its text alone.
bool lies_inside(const fs::path& file, const fs::path& folder) {
  const auto relative = file.lexically_normal().lexically_relative(folder.lexically_normal());
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

// Creates or truncates `file` (never through a link), writes `bytes` and
// syncs them. Returns 0 or the errno of the failure.
int write_synced(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  return error;
}

// Puts the finished folder in place without ever replacing what appeared
// there meanwhile (a plain rename would replace an empty folder).
int rename_into_place(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the existence test before this was the guard.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The temporary folder being filled; removed with everything in it unless
// the install is committed.
class TempFolder {
 public:
  explicit TempFolder(fs::path path) : path_(std::move(path)) { folders_.insert(path_); }
  ~TempFolder() {
    if (committed_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  // Remembers every folder from `file`'s parent up to the temporary folder.
  void note_parents(const fs::path& file) {
    for (auto folder = file.parent_path(); lies_inside(folder, path_); folder = folder.parent_path()) {
      folders_.insert(folder);
    }
  }
  // Syncs every folder written to, so their entries are durable with the files.
  int sync_folders() const {
    for (const auto& folder : folders_) {
      if (int error = sync_folder(folder)) return error;
    }
    return 0;
  }
  void commit() { committed_ = true; }

 private:
  fs::path path_;
  std::set<fs::path> folders_;
  bool committed_ = false;
};

}  // namespace

std::string install_folder_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (is_folder_name_char(c)) out += c;
  }
  return out;
}

Result<std::string> install_skill(const AppHandle& app, std::string_view dest, std::string_view name,
                                  std::string_view content, const std::vector<SkillAsset>& files) {
  auto root = resolve_destination_root(app, dest);
  if (!root) return Error{root.error()};
  const std::string folder_name = install_folder_name(name);
  if (folder_name.empty()) return err("Nome inválido para pasta");
  std::error_code ec;
  const fs::path canonical_root = fs::canonical(*root, ec);
  if (ec) return err("destino indisponível: " + os_error_text(ec));

  const fs::path target = canonical_root / folder_name;
  const fs::path skill_file = target / "SKILL.md";
  if (fs::exists(target, ec)) return err("já existe em " + path_text(skill_file));

  const fs::path temp_path = canonical_root / pid_temp_name("." + folder_name + ".tmp-");
  sweep_stale_temporaries(canonical_root);  // what killed installs and copies left here
  if (::mkdir(temp_path.c_str(), 0777) != 0) return err("criar pasta: " + os_error_text(errno));
  TempFolder temp(temp_path);

  if (int error = write_synced(temp.path() / "SKILL.md", content)) return err("gravar: " + os_error_text(error));

  for (const auto& asset : files) {
    if (!sound_asset_path(asset.path)) return err(kBadAssetPath);
    const fs::path file = temp.path() / asset.path;
    if (!lies_inside(file, temp.path())) return err(kBadAssetPath);
    if (file.has_parent_path()) {
      fs::create_directories(file.parent_path(), ec);
      if (ec) return err("criar pasta: " + os_error_text(ec));
    }
    temp.note_parents(file);
    if (int error = write_synced(file, asset.content)) return err("gravar arquivo: " + os_error_text(error));
  }

  if (int error = temp.sync_folders()) return err("finalizar instalação: " + os_error_text(error));
  if (int error = rename_into_place(temp.path(), target)) return err("finalizar instalação: " + os_error_text(error));
  temp.commit();
  (void)sync_folder(canonical_root);  // the new entry; the skill is complete either way
  return path_text(skill_file);
}

}  // namespace corvantis
