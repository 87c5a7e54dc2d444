#include "skills/watcher_inotify.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skills/text.h"
#include "skills/watcher_tree.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// Reads (IN_ACCESS, IN_OPEN, IN_CLOSE_*) are left out on purpose: every scan
// reads every SKILL.md, and counting that would make each refresh trigger
// the next.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Listing folders and asking the kernel for watches is most of the cost of
// watching a large tree. The kernel adds one group's watches one at a time,
// so beyond a few threads more only spin on its lock.
constexpr unsigned kMaxWatchThreads = 4;

bool is_dir_followed(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_within(const std::string& path, const std::string& top) {
  if (path.size() == top.size()) return path == top;
  if (path.compare(0, top.size(), top) != 0) return false;
  return path[top.size()] == '/' || (!top.empty() && top.back() == '/');
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

struct InotifyWatcher::State {
  int inotify_fd = -1;
  int stop_fd = -1;
  FsHandler handler;
  std::thread reader;

  // One watch per folder inode; several paths can reach it through links,
  // and its notifications are named after the first of them.
  mutable std::mutex mutex;
  std::unordered_map<int, std::string> path_of;
  std::unordered_map<std::string, int> wd_of;

  ~State() {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  // Watches `top` and the folders below it. With `found`, reports what is
  // already inside as created. False when `top` itself cannot be watched.
  // With `first_pass` (watch_folder_tree from `top`), the real folders' watches
  // and listings come from it; the disk is then read only through links.
  // Paths stay plain text here: with tens of thousands of folders, parsing
  // each into components would cost more than asking for its watch.
  bool add_tree(const fs::path& top, std::vector<FsNotification>* found,
                const WatchedTree* first_pass = nullptr) {
    struct Pending {
      std::string path;           // empty when `seen` gives it
      const WatchedFolder* seen;  // the first pass's record of this very path
    };
    std::vector<Pending> stack;
    if (first_pass) {
      stack.push_back({{}, first_pass->top});
    } else {
      stack.push_back({top.native(), nullptr});
    }
    bool top_watched = false;
    while (!stack.empty()) {
      const Pending pending = std::move(stack.back());
      stack.pop_back();
      const WatchedFolder* seen = pending.seen;
      const std::string& folder = seen ? seen->path : pending.path;
      int wd = -1;
      if (seen) {
        wd = seen->wd;
      } else {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // Watching a folder again gives its existing descriptor.
        wd = ::inotify_add_watch(inotify_fd, folder.c_str(), kMask);
      }
      if (wd < 0) continue;
      top_watched = true;  // the first folder tried is `top`; nothing else if it fails
      // Every path that reaches the folder is remembered, so that losing one
      // of them (a removed link) leaves the watch to the others.
      wd_of[folder] = wd;
      // A folder already watched through another path has its tree covered;
      // this also ends link cycles.
      if (!path_of.try_emplace(wd, folder).second) continue;
      if (seen && seen->listed) {
        for (const auto& entry : seen->entries) {
          if (entry.folder) {
            stack.push_back({{}, entry.folder});
          } else if (std::string path = join_path(folder, entry.name); is_dir_followed(path.c_str())) {
            stack.push_back({std::move(path), nullptr});
          }
        }
        continue;
      }
      std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
      if (!dir) continue;
      while (const dirent* d = ::readdir(dir.get())) {
        const std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        std::string entry = join_path(folder, name);
        const bool is_folder =
            d->d_type == DT_DIR || ((d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) && is_dir_followed(entry.c_str()));
        if (found) {
          found->push_back(FsNotification{is_folder ? FsChange::FolderCreated : FsChange::FileCreated, {entry}});
        }
        if (is_folder) stack.push_back({std::move(entry), nullptr});
      }
    }
    return top_watched;
  }

  // Stops watching `top` and everything below it, as reached by that path.
  // Folders that another path still reaches stay watched, named after it.
  void drop_tree(const fs::path& top) {
    // A folder is watched before anything below it: a path that is not
    // watched itself (most often a plain file) has nothing to drop.
    if (!wd_of.contains(top.native())) return;
    std::vector<int> unnamed;  // watches whose name went with `top`
    for (auto it = wd_of.begin(); it != wd_of.end();) {
      if (!is_within(it->first, top.native())) {
        ++it;
        continue;
      }
      auto named = path_of.find(it->second);
      if (named != path_of.end() && named->second == it->first) {
        unnamed.push_back(it->second);
        path_of.erase(named);
      }
      it = wd_of.erase(it);
    }
    // Walking again from a remaining path renames the folder and, below it,
    // the folders that were known only through `top`.
    for (const int wd : unnamed) {
      if (path_of.contains(wd)) continue;
      std::vector<fs::path> others;
      for (const auto& [path, other_wd] : wd_of) {
        if (other_wd == wd) others.emplace_back(path);
      }
      for (const auto& other : others) {
        add_tree(other, nullptr);
        if (path_of.contains(wd)) break;
      }
    }
    for (const int wd : unnamed) {
      if (!path_of.contains(wd)) ::inotify_rm_watch(inotify_fd, wd);
    }
  }

  // The kernel dropped the watch (its folder is gone, or it was removed).
  void forget(int wd) {
    path_of.erase(wd);
    std::erase_if(wd_of, [wd](const auto& e) { return e.second == wd; });
  }

  // Appends what one kernel event means to `out`; sets `lost` when the
  // kernel's queue overflowed.
  void translate(const inotify_event& ev, std::vector<FsNotification>& out, bool& lost) {
    if (ev.mask & IN_Q_OVERFLOW) {
      lost = true;
      return;
    }
    if (ev.mask & IN_IGNORED) {
      forget(ev.wd);
      return;
    }
    auto named = path_of.find(ev.wd);
    if (named == path_of.end()) return;
    const fs::path base(named->second);
    const fs::path path = ev.len > 0 ? base / ev.name : base;
    const bool folder = ev.mask & IN_ISDIR;
    auto report = [&](FsChange change, const fs::path& p) { out.push_back(FsNotification{change, {p}}); };

    if (ev.mask & IN_CREATE) {
      report(folder ? FsChange::FolderCreated : FsChange::FileCreated, path);
      // Files may land in a new folder before its watch exists.
      if (folder || is_dir_followed(path.c_str())) add_tree(path, &out);
    }
    if (ev.mask & IN_DELETE) {
      report(folder ? FsChange::FolderRemoved : FsChange::FileRemoved, path);
      drop_tree(path);
    }
    if (ev.mask & IN_MOVED_FROM) {
      report(FsChange::Renamed, path);
      drop_tree(path);
    }
    if (ev.mask & IN_MOVED_TO) {
      report(FsChange::Renamed, path);
      if (folder || is_dir_followed(path.c_str())) add_tree(path, nullptr);
    }
    if (ev.mask & IN_MODIFY) report(FsChange::DataChanged, path);
    if (ev.mask & IN_ATTRIB) report(FsChange::MetadataChanged, path);
    if (ev.mask & IN_DELETE_SELF) report(FsChange::FolderRemoved, base);
    if (ev.mask & IN_MOVE_SELF) report(FsChange::Renamed, base);
  }

  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      const ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return;
      }
      std::vector<FsNotification> out;
      bool lost = false;
      {
        std::lock_guard lock(mutex);
        for (ssize_t at = 0; at < n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
          translate(*ev, out, lost);
          at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
      }
      if (lost) handler(err("inotify queue overflowed: notifications were lost"));
      for (auto& notification : out) handler(std::move(notification));
    }
  }
};

Result<std::unique_ptr<InotifyWatcher>> InotifyWatcher::create(FsHandler handler) {
  auto state = std::make_unique<State>();
  state->handler = std::move(handler);
  state->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state->inotify_fd < 0) return err("inotify unavailable: " + os_error_text(errno));
  state->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stop_fd < 0) return err("eventfd failed: " + os_error_text(errno));
  try {
    state->reader = std::thread([s = state.get()] { s->run(); });
  } catch (const std::system_error& e) {
    return err(std::string("failed to start the inotify reader: ") + e.what());
  }
  return std::unique_ptr<InotifyWatcher>(new InotifyWatcher(std::move(state)));
}

InotifyWatcher::InotifyWatcher(std::unique_ptr<State> state) : state_(std::move(state)) {}

InotifyWatcher::~InotifyWatcher() {
  const uint64_t one = 1;
  ssize_t ignored = ::write(state_->stop_fd, &one, sizeof one);
  (void)ignored;
  state_->reader.join();
}

Status InotifyWatcher::watch(const fs::path& folder, unsigned threads) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWatchThreads);
  std::lock_guard lock(state_->mutex);
  State& state = *state_;
  bool watched = false;
  if (threads == 1) {
    watched = state.add_tree(folder, nullptr);
  } else {
    const auto first_pass = watch_folder_tree(
        state.inotify_fd, folder, kMask, [&state](int wd) { return state.path_of.contains(wd); }, threads);
    watched = state.add_tree(folder, nullptr, &first_pass);
  }
  if (!watched) return err("cannot watch " + path_text(folder));
  return {};
}

std::vector<std::pair<std::string, std::string>> InotifyWatcher::watched_paths() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::pair<std::string, std::string>> paths;
  paths.reserve(state_->wd_of.size());
  for (const auto& [path, wd] : state_->wd_of) {
    auto named = state_->path_of.find(wd);
    paths.emplace_back(path, named == state_->path_of.end() ? std::string() : named->second);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::size_t InotifyWatcher::watched_folder_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->path_of.size();
}

}  // namespace corvantis
