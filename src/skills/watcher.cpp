#include "skills/watcher.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_set>

#include <sys/stat.h>

#include "skills/custom_folders.h"
#include "skills/path_key.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

bool is_dir_followed(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "." and ".." count as dot components; a "." inside a path adds nothing to
// it and is passed over, as the root "/" is.
bool has_dot_component(const fs::path& path) {
  bool first = true;
  for (const auto& part : path) {
    const std::string& name = part.native();
    const bool inner_current = name == "." && !first;
    first = false;
    if (!inner_current && !name.empty() && name.front() == '.') return true;
  }
  return false;
}

bool names_skill_file(const fs::path& path) {
  const fs::path name = path.filename();
  return name.native().size() == 8 && ascii_iequals(name.native(), "SKILL.md");
}

}  // namespace

bool counts_as_skill_change(const FsNotification& notification) {
  const auto& paths = notification.paths;
  if (notification.change == FsChange::FolderCreated || notification.change == FsChange::FolderRemoved) {
    return std::any_of(paths.begin(), paths.end(), [](const fs::path& p) { return !has_dot_component(p); });
  }
  return std::any_of(paths.begin(), paths.end(), names_skill_file);
}

// An unbounded channel of empty messages: each stands for "something
// relevant happened".
struct SkillWatcher::Channel {
  enum class Received : unsigned char { Message, TimedOut, Closed };

  void send() {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      ++pending;
    }
    ready.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
  }
  // Waits for one message, without a limit when `timeout` is empty.
  Received receive(std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock lock(mutex);
    auto arrived = [this] { return pending > 0 || closed; };
    if (!timeout) {
      ready.wait(lock, arrived);
    } else if (!ready.wait_for(lock, *timeout, arrived)) {
      return Received::TimedOut;
    }
    if (pending == 0) return Received::Closed;
    --pending;
    return Received::Message;
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::uint64_t pending = 0;
  bool closed = false;
};

std::unique_ptr<SkillWatcher> SkillWatcher::start(std::shared_ptr<const AppHandle> app, Options options) {
  const auto home = home_dir();
  if (!home) return nullptr;
  std::unique_ptr<SkillWatcher> self(new SkillWatcher);
  self->channel_ = std::make_shared<Channel>();
  auto watcher = InotifyWatcher::create(
      [channel = self->channel_, observe = options.observe](const Result<FsNotification>& notification) {
        if (!notification) return;
        const bool counted = counts_as_skill_change(*notification);
        if (observe) observe(*notification, counted);
        if (counted) channel->send();
      });
  if (!watcher) return nullptr;
  self->watcher_ = std::move(*watcher);

  // Folders are watched as they are now: one created later waits for the
  // next start of the program.
  std::unordered_set<std::string> listed;
  auto consider = [&](const fs::path& folder) {
    if (!is_dir_followed(folder) || !listed.insert(path_key(folder)).second) return;
    (void)self->watcher_->watch(folder);  // a folder that cannot be watched is simply not
    self->watch_list_.push_back(folder);
  };
  for (const auto& row : kToolRoots) consider(resolve_row(*home, row));
  for (const auto& folder : get_custom_folders(*app)) consider(folder.path);
  if (self->watch_list_.empty()) return nullptr;

  self->running_ = true;
  try {
    self->thread_ = std::thread([self = self.get(), app = std::move(app), quiet = options.quiet_period] {
      Channel& channel = *self->channel_;
      while (self->running_) {
        if (channel.receive(std::nullopt) == Channel::Received::Closed) return;
        // Each message restarts the quiet period; a steady stream postpones
        // the event for as long as it lasts.
        while (channel.receive(quiet) == Channel::Received::Message) {
        }
        try {
          app->emit("skills-changed", nullptr);
        } catch (...) {  // a page that cannot be told now is told at the next change
        }
      }
    });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    std::abort();
  }
  return self;
}

SkillWatcher::~SkillWatcher() {
  running_ = false;
  watcher_.reset();  // no notification arrives after this
  if (channel_) channel_->close();
  if (thread_.joinable()) thread_.join();
}

void watch_skills(std::shared_ptr<const AppHandle> app) {
  static std::once_flag once;
  std::call_once(once, [&] {
    // Lives until the process ends; nothing is cleaned up at exit.
    static SkillWatcher* const process_watcher = SkillWatcher::start(std::move(app)).release();
    (void)process_watcher;
  });
}

}  // namespace corvantis
