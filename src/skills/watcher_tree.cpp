#include "skills/watcher_tree.h"

#include <algorithm>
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

class TreeWatch {
 public:
  TreeWatch(int fd, std::uint32_t mask, const std::function<bool(int)>& named_before)
      : fd_(fd), mask_(mask), named_before_(named_before) {}

  std::deque<WatchedFolder> run(const fs::path& top, unsigned threads) {
    threads_ = threads;
    records_.push_back({top.native()});
    pending_.push_back(0);
    {
      std::vector<std::jthread> helpers;
      for (unsigned i = 1; i < threads; ++i) helpers.emplace_back([this] { work(); });
      work();
    }
    return std::move(records_);
  }

 private:
  void work() {
    std::vector<char> buffer(32 * 1024);
    std::vector<Listed> listing;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !pending_.empty() || busy_ == 0; });
      if (pending_.empty()) break;
      WatchedFolder& folder = records_[pending_.back()];
      pending_.pop_back();
      ++busy_;
      lock.unlock();

      folder.wd = ::inotify_add_watch(fd_, folder.path.c_str(), mask_);
      listing.clear();
      if (folder.wd >= 0) list_folder(folder.path, buffer, listing);
      std::vector<WatchedFolder> children;
      for (const auto& entry : listing) {
        if (entry.folder) children.push_back({join_path(folder.path, entry.name)});
      }

      lock.lock();
      --busy_;
      // Only the first path to reach a watch lists what is below it.
      if (folder.wd >= 0 && !named_before_(folder.wd) && claimed_.insert(folder.wd).second) {
        folder.listed = true;
        folder.entries.reserve(listing.size());
        auto child = children.begin();
        for (auto& entry : listing) {
          long index = -1;
          if (entry.folder) {
            index = static_cast<long>(records_.size());
            records_.push_back(std::move(*child++));
            pending_.push_back(static_cast<std::size_t>(index));
          }
          folder.entries.push_back({std::move(entry.name), index});
        }
      }
      // Wake one helper per new folder; all of them once the work is done.
      if (busy_ == 0 && pending_.empty()) {
        wake_.notify_all();
      } else {
        for (std::size_t woken = 1; woken < pending_.size() && woken < threads_; ++woken) wake_.notify_one();
      }
    }
  }

  const int fd_;
  const std::uint32_t mask_;
  const std::function<bool(int)>& named_before_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WatchedFolder> records_;  // appended under the mutex; a record is filled by the thread that took it
  std::vector<std::size_t> pending_;
  std::unordered_set<int> claimed_;
  unsigned busy_ = 0;
  unsigned threads_ = 1;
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

std::deque<WatchedFolder> watch_folder_tree(int inotify_fd, const fs::path& top, std::uint32_t mask,
                                            const std::function<bool(int)>& named_before, unsigned threads) {
  return TreeWatch(inotify_fd, mask, named_before).run(top, std::max(threads, 1u));
}

}  // namespace corvantis
