// The first pass of watching a large folder tree: inotify watches are asked
// for the folder and every real folder below it on several threads at once,
// and each folder's listing is kept, so that the watcher can then settle its
// bookkeeping in one serial pass that touches the disk only for links.
// Links (and entries of unknown type) are never entered here: the serial
// pass looks at them. A watch that another path of this pass, or an earlier
// watch (`named_before`), already reached is not listed, which also ends
// cycles through bind mounts.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis {

struct WatchedFolder;

struct WatchedFolderEntry {
  std::string name;
  const WatchedFolder* folder = nullptr;  // the record of a real folder; none for a link or an unknown type
};

struct WatchedFolder {
  std::string path;  // the parent's path joined with the name (join_path)
  int wd = -1;                 // -1 when the watch could not be added
  bool listed = false;         // false: watched through another path first, or not watched
  std::vector<WatchedFolderEntry> entries;  // folders, links and unknowns, in listing order
};

// `folder` joined with one plain name, byte for byte as std::filesystem::path
// joins them: a separator is put in unless `folder` is empty or ends in one.
std::string join_path(std::string_view folder, std::string_view name);

struct WatchedTree {
  std::vector<std::deque<WatchedFolder>> parts;  // the records, which never move
  const WatchedFolder* top = nullptr;
};

WatchedTree watch_folder_tree(int inotify_fd, const std::filesystem::path& top, std::uint32_t mask,
                                            const std::function<bool(int wd)>& named_before, unsigned threads);

}  // namespace corvantis
