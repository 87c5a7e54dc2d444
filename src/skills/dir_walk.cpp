/*
 * Lists folders for the skill library in two ways: walk_dir goes depth first by path with readdir,
 * keeping one open DIR per level on an explicit stack, while list_folder reads one already open
 * descriptor in getdents64 batches and hands on each name with its type. Both trust the type the
 * file system reports and ask lstat or fstatat, without following links, only when none is given.
 * pruning_walk and unpruned_walk build the depth limit and optional folder filter that walk_dir
 * reads.
 */
#include "skills/dir_walk.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct OpenFolder {
  std::unique_ptr<DIR, DirCloser> dir;
  fs::path path;
  int depth;
};

}  // namespace

std::string join_name(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  // An empty folder gives the bare name, and "a/" with "b" gives "a/b" with no doubled separator.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool list_folder(int folder_fd, const std::function<void(const char*, std::optional<EntryKind>)>& on_entry) {
  // Records are read in place as dirent64, so the buffer is aligned for them; each record's
  // d_reclen gives the offset of the next.
  alignas(8) char buffer[32768];
  for (;;) {
    // Zero means the folder is exhausted; EINTR retries, while any other failure returns false
    // after earlier entries were already passed on.
    const long n = ::syscall(SYS_getdents64, folder_fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (long offset = 0; offset < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer + offset);
      offset += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      switch (d->d_type) {
        case DT_REG:
          on_entry(name, EntryKind::File);
          break;
        case DT_DIR:
          on_entry(name, EntryKind::Folder);
          break;
        case DT_LNK:
          on_entry(name, EntryKind::Link);
          break;
        // Some file systems leave d_type unset, so the type is asked for relative to the open
        // folder; if that fails the entry still goes out with no kind.
        case DT_UNKNOWN: {
          struct stat st {};
          if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            on_entry(name, std::nullopt);
          else
            on_entry(name, kind_of_mode(st.st_mode));
          break;
        }
        default:
          on_entry(name, EntryKind::Other);
          break;
      }
    }
  }
}

WalkOptions pruning_walk(int max_depth) {
  return {max_depth, [](std::string_view name) { return is_ignored_dir_name(name); }};
}

WalkOptions unpruned_walk(int max_depth) {
  return {max_depth, nullptr};
}

void walk_dir(const fs::path& start, const WalkOptions& options,
              const std::function<bool(const WalkEntry&)>& on_entry,
              const std::function<void(const fs::path&)>& on_error) {
  struct stat st {};
  // stat follows links, so a start that links to a folder is walked as a folder; a missing start
  // reaches on_error only.
  if (::stat(start.c_str(), &st) != 0) {
    on_error(start);
    return;
  }
  const EntryKind start_kind = kind_of_mode(st.st_mode);
  if (!on_entry({start, {}, 0, start_kind})) return;
  // A max_depth of 0 yields the start alone.
  if (start_kind != EntryKind::Folder || options.max_depth < 1) return;

  // One open folder per level keeps memory flat whatever the tree's width.
  std::vector<OpenFolder> stack;
  auto open_folder = [&](fs::path path, int depth) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
      on_error(path);
      return;
    }
    stack.push_back({std::unique_ptr<DIR, DirCloser>(dir), std::move(path), depth});
  };
  open_folder(start, 0);
  while (!stack.empty()) {
    OpenFolder& top = stack.back();
    // readdir returns null both at the end and on error, and only errno set beforehand tells them
    // apart.
    errno = 0;
    const dirent* d = ::readdir(top.dir.get());
    if (!d) {
      if (errno != 0) on_error(top.path);
      // Popping closes the DIR through DirCloser, and the parent level resumes where it stopped.
      stack.pop_back();
      continue;
    }
    const std::string_view name(d->d_name);
    if (name == "." || name == "..") continue;
    const int depth = top.depth + 1;
    fs::path path = top.path / name;
    EntryKind kind;
    switch (d->d_type) {
      case DT_REG:
        kind = EntryKind::File;
        break;
      case DT_DIR:
        kind = EntryKind::Folder;
        break;
      case DT_LNK:
        kind = EntryKind::Link;
        break;
      case DT_UNKNOWN: {
        struct stat entry_stat {};
        if (::lstat(path.c_str(), &entry_stat) != 0) {
          on_error(path);
          continue;
        }
        kind = kind_of_mode(entry_stat.st_mode);
        break;
      }
      default:
        kind = EntryKind::Other;
        break;
    }
    // The filter is asked only about folders below the start; a refused one is neither yielded nor
    // opened.
    if (kind == EntryKind::Folder && options.prune_folder && options.prune_folder(name)) continue;
    if (!on_entry({path, name, depth, kind})) return;
    // With max_depth 1 the start's children, at depth 1, are yielded but none of them is opened.
    if (kind == EntryKind::Folder && depth < options.max_depth) open_folder(std::move(path), depth);
  }
}

}  // namespace corvantis
