// Tells the page when skills change on disk. The built-in roots and custom
// folders that exist at set-up are watched recursively (watcher_inotify.h);
// a notification counts when a folder without dot components is created or
// removed, or when any other change names a file called SKILL.md in any
// ASCII letter case. Counted notifications are debounced on a thread of
// their own: "skills-changed" (payload null) goes out once 800 ms pass
// without another. The page then rescans, so notifications are only hints.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "skills/app_handle.h"
#include "skills/watcher_inotify.h"

namespace corvantis {

// The notification filter. Tests only the text of the paths.
bool counts_as_skill_change(const FsNotification& notification);

// One watcher with its debounce thread.
class SkillWatcher {
 public:
  struct Options {
    std::chrono::milliseconds quiet_period{800};
    // Sees every notification and whether it counted, on the reader thread.
    std::function<void(const FsNotification&, bool counted)> observe;
  };

  // Nothing when there is no home folder, inotify is unavailable, or none of
  // the folders exists now. A thread that cannot start ends the process.
  static std::unique_ptr<SkillWatcher> start(std::shared_ptr<const AppHandle> app, Options options);
  static std::unique_ptr<SkillWatcher> start(std::shared_ptr<const AppHandle> app) { return start(std::move(app), {}); }
  ~SkillWatcher();  // stops both threads; the process-wide watcher is never destroyed
  SkillWatcher(const SkillWatcher&) = delete;
  SkillWatcher& operator=(const SkillWatcher&) = delete;

  // The folders handed to inotify, duplicates (by path components) left out.
  const std::vector<std::filesystem::path>& watch_list() const { return watch_list_; }

 private:
  struct Channel;
  SkillWatcher() = default;

  std::vector<std::filesystem::path> watch_list_;
  std::shared_ptr<Channel> channel_;
  std::unique_ptr<InotifyWatcher> watcher_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// The command's set-up: the first call starts the process-wide watcher
// (which then lives until the process ends); every later call does nothing.
void watch_skills(std::shared_ptr<const AppHandle> app);

}  // namespace corvantis
