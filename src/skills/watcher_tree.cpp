#include "skills/watcher_tree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace corvantis {
namespace {

namespace fs = std::filesystem;

struct Listed {
  std::string name;
  bool folder;  // a real folder; otherwise a link or an entry of unknown type
};

// The entries that may lead to folders, in listing order. Reading stops at
// the first error, as readdir does; what came before it stays.
void list_folder(const std::string& path, std::vector<char>& buffer, std::vector<Listed>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  for (;;) {
    const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += d->d_reclen;
      const std::string_view name(d->d_name);
      if (name == "." || name == "..") continue;
      if (d->d_type == DT_DIR || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
        out.push_back({std::string(name), d->d_type == DT_DIR});
      }
    }
  }
  ::close(fd);
}

// Which watches some path of this pass has already taken. Split in shards so
// that threads seldom wait for each other.
class Claims {
 public:
  bool claim(int wd) {
    Shard& shard = shards_[static_cast<unsigned>(wd) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    return shard.wds.insert(wd).second;
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_set<int> wds;
  };
  std::array<Shard, 64> shards_;
};

// Each thread walks its own stack of folders and makes the records of the
// folders it finds; it hands half of its stack over only when another
// thread has run dry, so the shared queue's lock is rarely taken.
class TreeWatch {
 public:
  TreeWatch(int fd, std::uint32_t mask, const std::function<bool(int)>& named_before, unsigned threads)
      : fd_(fd), mask_(mask), named_before_(named_before), parts_(threads) {}

  WatchedTree run(const fs::path& top) {
    WatchedFolder& first = parts_[0].emplace_back();
    first.path = top.native();
    shared_.push_back(&first);
    unfinished_ = 1;
    {
      std::vector<std::jthread> helpers;
      for (std::size_t i = 1; i < parts_.size(); ++i) helpers.emplace_back([this, i] { work(i); });
      work(0);
    }
    return WatchedTree{std::move(parts_), &first};
  }

 private:
  void work(std::size_t part) {
    std::deque<WatchedFolder>& mine = parts_[part];
    std::vector<char> buffer(32 * 1024);
    std::vector<Listed> listing;
    std::vector<WatchedFolder*> stack;
    for (;;) {
      if (stack.empty()) {
        std::unique_lock lock(mutex_);
        ++idle_;
        wake_.wait(lock, [this] { return !shared_.empty() || unfinished_ == 0; });
        --idle_;
        if (shared_.empty()) return;
        stack.push_back(shared_.back());
        shared_.pop_back();
      }
      WatchedFolder& folder = *stack.back();
      stack.pop_back();
      visit(folder, mine, buffer, listing, stack);
      if (unfinished_.fetch_sub(1) == 1) {
        std::lock_guard lock(mutex_);
        wake_.notify_all();
      } else if (idle_ > 0 && stack.size() > 1) {
        // The oldest folders are the shallowest: the most work to give.
        const auto half = stack.begin() + static_cast<std::ptrdiff_t>(stack.size() / 2);
        std::lock_guard lock(mutex_);
        shared_.insert(shared_.end(), stack.begin(), half);
        stack.erase(stack.begin(), half);
        wake_.notify_all();
      }
    }
  }

  void visit(WatchedFolder& folder, std::deque<WatchedFolder>& mine, std::vector<char>& buffer,
             std::vector<Listed>& listing, std::vector<WatchedFolder*>& stack) {
    folder.wd = ::inotify_add_watch(fd_, folder.path.c_str(), mask_);
    // Only the first path to reach a watch lists what is below it.
    if (folder.wd < 0 || named_before_(folder.wd) || !claims_.claim(folder.wd)) return;
    folder.listed = true;
    listing.clear();
    list_folder(folder.path, buffer, listing);
    folder.entries.reserve(listing.size());
    std::size_t found = 0;
    for (auto& entry : listing) {
      WatchedFolder* child = nullptr;
      if (entry.folder) {
        child = &mine.emplace_back();
        child->path = join_path(folder.path, entry.name);
        stack.push_back(child);
        ++found;
      }
      folder.entries.push_back({std::move(entry.name), child});
    }
    unfinished_ += found;
  }

  const int fd_;
  const std::uint32_t mask_;
  const std::function<bool(int)>& named_before_;
  std::vector<std::deque<WatchedFolder>> parts_;  // records by the thread that made them; they never move
  Claims claims_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<WatchedFolder*> shared_;  // folders handed over, under the mutex
  std::atomic<std::size_t> unfinished_{0};  // folders found but not yet visited
  std::atomic<unsigned> idle_{0};
};

}  // namespace

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined.append(folder);
  if (!folder.empty() && folder.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

WatchedTree watch_folder_tree(int inotify_fd, const fs::path& top, std::uint32_t mask,
                              const std::function<bool(int)>& named_before, unsigned threads) {
  return TreeWatch(inotify_fd, mask, named_before, std::max(threads, 1u)).run(top);
}

}  // namespace corvantis
