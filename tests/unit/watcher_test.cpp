/*
 * Checks which file system notifications count as skill changes and how SkillWatcher turns counted
 * ones into "skills-changed" events. The first test feeds counts_as_skill_change a table of change
 * kinds and paths. The fixture tests start a watcher over a temporary home. The Observer's options
 * give an 800 ms quiet period and a callback that records each notification. TimedApp stamps every
 * emitted event. settle() relies on one watcher delivering notifications in order: once a sentinel
 * file has been seen, everything done earlier has been seen too. expect_no_event_pending() then
 * compares the last counted notification with the last event.
 */
#include "skills/watcher.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "skills/custom_folders.h"
#include "support/fake_app.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::wait_until;

// The table pins the rules. Folder changes count unless a component is a dot name, though "."
// itself does not block. File changes count only when the filename is SKILL.md in any letter case,
// so a file named like a skill folder, a ".bak" suffix or an invalid byte in the name does not
// count. With several paths, one qualifying path is enough. An empty path list never counts.
TEST(SkillChangeFilter, CountsFolderChangesWithoutDotComponentsAndSkillFilesByName) {
  struct Case {
    FsChange change;
    std::vector<fs::path> paths;
    bool counts;
  } cases[] = {
      {FsChange::FolderCreated, {"/home/u/clawd/skills/new"}, true},
      {FsChange::FolderRemoved, {"/usr/lib/node_modules/openclaw/skills/x"}, true},
      {FsChange::FolderCreated, {"/home/u/.claude/skills/new"}, false},
      {FsChange::FolderCreated, {"/p/repo/.git/objects"}, false},
      {FsChange::FolderCreated, {"/p/../q"}, false},
      {FsChange::FolderCreated, {"/p/./q"}, true},
      {FsChange::FolderCreated, {"/p/.git/x", "/p/x"}, true},
      {FsChange::FolderCreated, {}, false},
      {FsChange::FolderCreated, {"/home/u/.claude/skills/new/SKILL.md"}, false},
      {FsChange::FileCreated, {"/home/u/.claude/skills/s/SKILL.md"}, true},
      {FsChange::DataChanged, {"/p/Skill.MD"}, true},
      {FsChange::MetadataChanged, {"/p/skill.md"}, true},
      {FsChange::FileRemoved, {"/p/SKILL.md.bak"}, false},
      {FsChange::DataChanged, {"/p/notes.md"}, false},
      {FsChange::Renamed, {"/p/skills/renamed-skill"}, false},
      {FsChange::Renamed, {"/p/x", "/p/SKILL.md"}, true},
      {FsChange::FileCreated, {"/p/clawd/skills/new"}, false},
      {FsChange::FileCreated, {"/p/SKILL.m\xFF"}, false},
      {FsChange::DataChanged, {}, false},
  };
  for (const auto& c : cases) {
    // The change kind is printed as its integer and only the first path is shown, so a failing
    // case can be found in the table.
    EXPECT_EQ(counts_as_skill_change({c.change, c.paths}), c.counts)
        << static_cast<int>(c.change) << " " << (c.paths.empty() ? "(none)" : c.paths.front().string());
  }
}

// Records when each event went out.
class TimedApp : public testing::FakeApp {
 public:
  using FakeApp::FakeApp;
  // The time is recorded under the lock before forwarding, so a test that sees the event through
  // FakeApp already finds its timestamp. The lock is released first so FakeApp::emit runs
  // unlocked.
  void emit(std::string_view event, const nlohmann::json& payload) const override {
    {
      std::lock_guard lock(mutex_);
      times_.push_back(Clock::now());
    }
    FakeApp::emit(event, payload);
  }
  // Returns a copy taken under the lock, so callers can inspect it while the watcher thread keeps
  // emitting.
  std::vector<Clock::time_point> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  // Mutable because emit is const in the base class.
  mutable std::mutex mutex_;
  mutable std::vector<Clock::time_point> times_;
};

// What the watcher saw: the sentinel file's arrival, and when a notification
// last counted.
class Observer {
 public:
  SkillWatcher::Options options() {
    // The callback runs for every notification, counted or not. Sentinel files are recorded either
    // way, so settle() works even though sentinels never count.
    return {800ms, [this](const FsNotification& n, bool counted) {
              std::lock_guard lock(mutex_);
              if (counted) {
                ++counted_;
                last_counted_ = Clock::now();
              }
              if (n.paths.front().filename().string().starts_with("sentinel")) sentinels_.insert(n.paths.front());
            }};
  }
  int counted() const {
    std::lock_guard lock(mutex_);
    return counted_;
  }
  Clock::time_point last_counted() const {
    std::lock_guard lock(mutex_);
    return last_counted_;
  }
  bool saw(const fs::path& sentinel) const {
    std::lock_guard lock(mutex_);
    return sentinels_.count(sentinel) > 0;
  }

 private:
  mutable std::mutex mutex_;
  int counted_ = 0;
  // Stays at the clock's zero time when nothing counted, so expect_no_event_pending's comparison
  // then passes trivially.
  Clock::time_point last_counted_{};
  std::set<fs::path> sentinels_;
};

// Members initialise in declaration order: the home exists before the app and the two root paths
// are built from it. Each test gets a fresh home with one skill under the dot root and an empty
// plain root.
struct SkillWatcherTest : ::testing::Test {
  testing::TempHome home;
  std::shared_ptr<TimedApp> app = std::make_shared<TimedApp>(home.path());
  Observer observer;
  fs::path claude = home.path() / ".claude/skills";
  fs::path clawd = home.path() / "clawd/skills";

  void SetUp() override {
    home.write(".claude/skills/s/SKILL.md", "---\nname: s\n---\n");
    fs::create_directories(clawd);
  }
  // Can return null when there is nothing to watch, so each test asserts on the result before
  // using it.
  std::unique_ptr<SkillWatcher> start() { return SkillWatcher::start(app, observer.options()); }
  size_t events() const { return app->events().size(); }
  // A file that never counts; once the watcher has seen it, it has seen
  // everything done before it (one watcher's notifications come in order).
  void settle() {
    // A new name per call, so saw() waits for this sentinel and not for an earlier one.
    auto sentinel = claude / ("sentinel-" + std::to_string(++sentinels_));
    std::ofstream(sentinel) << "x";
    ASSERT_TRUE(wait_until([&] { return observer.saw(sentinel); }));
  }
  // With everything seen, no further event can come when every counted
  // notification was taken in by a quiet period that has already ended.
  void expect_no_event_pending() {
    settle();
    ASSERT_FALSE(app->times().empty());
    // The 700 ms bound leaves 100 ms slack under the 800 ms quiet period. A notification counted
    // at t fires at about t+800, so t < t+100 passes. One counted after that event, say at t+900,
    // fails because no later event has absorbed it.
    EXPECT_LT(observer.last_counted(), app->times().back() - 700ms);
  }

 private:
  int sentinels_ = 0;
};

// Writes come 100 ms apart, each inside the quiet period of the one before, so the period keeps
// restarting and only one event follows, about 800 ms after the last write.
TEST_F(SkillWatcherTest, TenQuickWritesGiveOneEventAQuietPeriodAfterTheLast) {
  auto watcher = start();
  ASSERT_TRUE(watcher);
  Clock::time_point last_write;  // taken just before the write starts
  for (int i = 0; i < 10; ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    last_write = Clock::now();
    std::ofstream(claude / "s/SKILL.md") << "---\nname: s" << i << "\n---\n";
  }
  ASSERT_TRUE(wait_until([&] { return events() >= 1; }));
  const auto delay = app->times().front() - last_write;
  EXPECT_GE(delay, 800ms);
  // The upper bound allows for scheduling delay on a busy machine.
  EXPECT_LT(delay, 2500ms);
  expect_no_event_pending();
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(app->events().front().name, "skills-changed");
  EXPECT_TRUE(app->events().front().payload.is_null());
}

TEST_F(SkillWatcherTest, TwoWritesFarApartGiveTwoEvents) {
  auto watcher = start();
  ASSERT_TRUE(watcher);
  const auto first = Clock::now();
  std::ofstream(claude / "s/SKILL.md") << "one";
  ASSERT_TRUE(wait_until([&] { return events() == 1; }));
  // Sleeping until 1.5 s after the first write puts the second write well past the first event's
  // quiet period, so it starts a new one.
  std::this_thread::sleep_until(first + 1500ms);
  std::ofstream(claude / "s/SKILL.md") << "two";
  ASSERT_TRUE(wait_until([&] { return events() == 2; }));
  expect_no_event_pending();
  EXPECT_EQ(events(), 2u);
}

// A new folder under the dot-named root is ignored, and settle() proves the watcher saw it and
// counted nothing. A SKILL.md created inside it then counts.
TEST_F(SkillWatcherTest, AFolderUnderADotRootDoesNotCountButItsSkillFileDoes) {
  auto watcher = start();
  ASSERT_TRUE(watcher);
  fs::create_directory(claude / "new");
  settle();
  EXPECT_EQ(observer.counted(), 0);
  EXPECT_EQ(events(), 0u);
  std::ofstream(claude / "new/SKILL.md") << "x";
  ASSERT_TRUE(wait_until([&] { return events() == 1; }));
  expect_no_event_pending();
  EXPECT_EQ(events(), 1u);
}

TEST_F(SkillWatcherTest, AFolderUnderAPlainRootCounts) {
  auto watcher = start();
  ASSERT_TRUE(watcher);
  fs::create_directory(clawd / "new");
  EXPECT_TRUE(wait_until([&] { return events() == 1; }));
}

TEST_F(SkillWatcherTest, ReadingASkillFileGivesNothing) {
  auto watcher = start();
  ASSERT_TRUE(watcher);
  std::string text;
  // Extracting with >> stops at whitespace, so only the first line's "---" is read. That proves
  // the file was opened and read.
  std::ifstream(claude / "s/SKILL.md") >> text;
  ASSERT_EQ(text, "---");
  settle();
  EXPECT_EQ(observer.counted(), 0);
  EXPECT_EQ(events(), 0u);
}

TEST_F(SkillWatcherTest, WatchesEachExistingFolderOnceBuiltInRootsFirst) {
  fs::create_directories(home.path() / "project");
  // The custom list repeats the dot root with a trailing slash, names a missing folder, and names
  // the project twice (once as "project/."). The expected watch list has the two built-in roots
  // first, then the project once, and leaves out the missing folder.
  ASSERT_TRUE(set_custom_folders(*app, {{home.path() / "project", std::nullopt},
                                        {claude.string() + "/", std::nullopt},
                                        {(home.path() / "missing").string(), std::nullopt},
                                        {(home.path() / "project/.").string(), std::nullopt}})
                  .ok());
  auto watcher = start();
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->watch_list(), (std::vector<fs::path>{clawd, claude, home.path() / "project"}));
}

TEST_F(SkillWatcherTest, WatchesNothingWithoutAHomeOrWithoutAnyFolder) {
  ASSERT_TRUE(set_custom_folders(*app, {{clawd.string(), std::nullopt}}).ok());
  ::unsetenv("HOME");
  // With HOME unset, no watcher starts even though a custom folder exists.
  EXPECT_EQ(start(), nullptr);
  ::setenv("HOME", (home.path() / "empty-home").c_str(), 1);
  fs::remove_all(clawd);
  // HOME now points to a folder that does not exist, and the only custom folder is removed, so no
  // watched folder exists.
  EXPECT_EQ(start(), nullptr);
}

// Each entry in /proc/self/task is one thread of this process, which is Linux only.
int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(SkillWatcherTest, WatchSkillsSetsUpOnceForTheProcess) {
  static bool set_up_before = false;
  // The static flag skips repeat runs within one process, for example under --gtest_repeat,
  // because the second setup would start no threads.
  if (std::exchange(set_up_before, true)) GTEST_SKIP() << "the process-wide watcher exists once per process";
  const int before = thread_count();
  watch_skills(app);
  const int after_first = thread_count();
  // The first call adds exactly two threads and the second adds none, which shows setup happens
  // once.
  EXPECT_EQ(after_first, before + 2) << "the inotify reader and the debounce thread";
  watch_skills(app);
  EXPECT_EQ(thread_count(), after_first);
  std::ofstream(claude / "s/SKILL.md") << "changed";
  EXPECT_TRUE(wait_until([&] { return events() == 1; }));
}

}  // namespace
}  // namespace corvantis
