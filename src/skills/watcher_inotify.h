// A recursive folder watcher on Linux inotify: watching a folder watches
// every folder below it, symbolic links to folders followed. Folders that
// appear later below a watched one are watched as they come (the files
// already inside such a new folder are reported as created, since they may
// have been written before its watch existed), and watches of folders that
// go are dropped. Open, read and close notifications are never asked for.
// Notifications are delivered on the watcher's own reader thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "skills/result.h"

namespace corvantis {

enum class FsChange : unsigned char {
  FolderCreated,
  FolderRemoved,
  FileCreated,  // anything not a folder, a link to a folder included
  FileRemoved,
  DataChanged,
  MetadataChanged,
  Renamed,  // either end of a rename, or a watched folder moved itself
};

struct FsNotification {
  FsChange change;
  std::vector<std::filesystem::path> paths;
};

// Called on the reader thread with each notification, or with an error (a
// lost queue of notifications).
using FsHandler = std::function<void(const Result<FsNotification>&)>;

class InotifyWatcher {
 public:
  // Starts the reader thread; fails when inotify cannot be set up.
  static Result<std::unique_ptr<InotifyWatcher>> create(FsHandler handler);
  ~InotifyWatcher();  // stops and joins the reader thread
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  // Watches `folder` and everything below it. Fails only when the folder
  // itself cannot be watched; folders below it that cannot are skipped.
  // `threads` ask for the watches at once (0: as the machine allows; 1: one
  // folder after another); the outcome is the same either way.
  Status watch(const std::filesystem::path& folder, unsigned threads = 0);

  // Every path through which a watched folder was reached, sorted, each with
  // the path its notifications are named after.
  std::vector<std::pair<std::string, std::string>> watched_paths() const;

  // How many folders are watched now.
  std::size_t watched_folder_count() const;

 private:
  struct State;
  explicit InotifyWatcher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace corvantis
