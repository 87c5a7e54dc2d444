/*
 * Drives InotifyWatcher against real folders and checks what its handler receives. Each test's
 * watcher appends successful notifications to a mutex-guarded Log, watches a folder, changes
 * files, and waits for the expected notification. Watching is recursive, follows links to folders
 * and names changes by the link's path, picks up later folders, and drops watches of folders that
 * leave. It must give the same result on one thread or several. settle writes a marker and waits
 * for its events, so earlier events are delivered before counts are checked.
 */
#include "skills/watcher_inotify.h"

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "support/wait_until.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
using testing::wait_until;
using namespace std::chrono_literals;

// Every notification the watcher delivered, in order.
class Log {
 public:
  // Failed notifications are dropped. The lock is there because the handler may run on a thread
  // other than the test's.
  FsHandler handler() {
    return [this](const Result<FsNotification>& n) {
      std::lock_guard lock(mutex_);
      if (n) seen_.push_back(*n);
    };
  }
  // Matches only a notification of that change whose paths hold exactly the given path and nothing
  // else.
  bool saw(FsChange change, const fs::path& path) const {
    std::lock_guard lock(mutex_);
    for (const auto& n : seen_) {
      if (n.change == change && n.paths == std::vector<fs::path>{path}) return true;
    }
    return false;
  }
  // Returns a copy so callers can iterate without holding the lock.
  std::vector<FsNotification> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<FsNotification> seen_;
};

// Each test gets a fresh home, an empty root folder and a watcher that watches nothing yet.
struct InotifyWatcherTest : ::testing::Test {
  testing::TempHome home;
  fs::path root = home.path() / "root";
  Log log;
  std::unique_ptr<InotifyWatcher> watcher;

  void SetUp() override {
    fs::create_directories(root);
    auto created = InotifyWatcher::create(log.handler());
    ASSERT_TRUE(created.ok()) << created.error();
    watcher = std::move(*created);
  }
  // Kernel events of one watcher arrive in order: once this file's creation
  // is seen, everything done before it has been delivered.
  void settle(const fs::path& folder) {
    // The counter keeps markers unique within a test, so each settle waits for its own file and
    // not an earlier marker.
    auto marker = folder / ("marker-" + std::to_string(++markers_));
    std::ofstream(marker) << "m";
    // Both of the marker's events: its data can arrive a moment after its creation.
    ASSERT_TRUE(wait_until([&] {
      return log.saw(FsChange::FileCreated, marker) && log.saw(FsChange::DataChanged, marker);
    })) << marker;
  }

 private:
  int markers_ = 0;
};

// root, a, b and c make four watched folders. The rename is awaited last, and since events arrive
// in order, the earlier ones can then be checked without waiting. The rename is reported under
// both its old and new paths.
TEST_F(InotifyWatcherTest, ReportsChangesDeepBelowAWatchedFolder) {
  fs::create_directories(root / "a/b/c");
  ASSERT_TRUE(watcher->watch(root).ok());
  EXPECT_EQ(watcher->watched_folder_count(), 4u);
  std::ofstream(root / "a/b/c/f.txt") << "x";
  fs::create_directory(root / "a/b/new");
  fs::remove(root / "a/b/c/f.txt");
  fs::rename(root / "a/b/new", root / "a/b/renamed");
  EXPECT_TRUE(wait_until([&] { return log.saw(FsChange::Renamed, root / "a/b/renamed"); }));
  EXPECT_TRUE(log.saw(FsChange::FileCreated, root / "a/b/c/f.txt"));
  EXPECT_TRUE(log.saw(FsChange::DataChanged, root / "a/b/c/f.txt"));
  EXPECT_TRUE(log.saw(FsChange::FileRemoved, root / "a/b/c/f.txt"));
  EXPECT_TRUE(log.saw(FsChange::FolderCreated, root / "a/b/new"));
  EXPECT_TRUE(log.saw(FsChange::Renamed, root / "a/b/new"));
}

// The file may be written before the new folders are watched, so reporting it needs the watcher to
// list what they already hold. Root, new and deeper make three watched folders.
TEST_F(InotifyWatcherTest, WatchesFoldersCreatedLaterAndReportsWhatTheyAlreadyHold) {
  ASSERT_TRUE(watcher->watch(root).ok());
  fs::create_directories(root / "new/deeper");
  std::ofstream(root / "new/deeper/SKILL.md") << "x";
  EXPECT_TRUE(wait_until([&] { return log.saw(FsChange::FileCreated, root / "new/deeper/SKILL.md"); }));
  settle(root / "new/deeper");
  EXPECT_EQ(watcher->watched_folder_count(), 3u);
}

// A link to a folder outside root is watched, and its changes are named through the link. The
// self-link loop must not hang the walk. A link made later is first reported as a created file at
// its own path. settle lets that event through before g.txt is written into the target.
TEST_F(InotifyWatcherTest, FollowsLinksToFoldersAndNamesChangesByTheLinksPath) {
  fs::create_directories(home.path() / "elsewhere/x");
  fs::create_directories(home.path() / "later");
  fs::create_symlink(home.path() / "elsewhere", root / "link");
  fs::create_symlink(root, root / "loop");  // a cycle must not hang the watch
  ASSERT_TRUE(watcher->watch(root).ok());
  std::ofstream(home.path() / "elsewhere/x/f.txt") << "x";
  EXPECT_TRUE(wait_until([&] { return log.saw(FsChange::FileCreated, root / "link/x/f.txt"); }));

  fs::create_symlink(home.path() / "later", root / "later-link");
  EXPECT_TRUE(wait_until([&] { return log.saw(FsChange::FileCreated, root / "later-link"); }));
  settle(root);
  std::ofstream(home.path() / "later/g.txt") << "x";
  EXPECT_TRUE(wait_until([&] { return log.saw(FsChange::FileCreated, root / "later-link/g.txt"); }));
}

// root, gone, gone/inner, moved and moved/inner make five watched folders; removing one and moving
// the other out must leave only root. A later write into moved-out must produce nothing, which is
// checked after settle.
TEST_F(InotifyWatcherTest, DropsTheWatchesOfFoldersThatGo) {
  fs::create_directories(root / "gone/inner");
  fs::create_directories(root / "moved/inner");
  ASSERT_TRUE(watcher->watch(root).ok());
  EXPECT_EQ(watcher->watched_folder_count(), 5u);
  fs::remove_all(root / "gone");
  fs::rename(root / "moved", home.path() / "moved-out");
  EXPECT_TRUE(wait_until([&] { return watcher->watched_folder_count() == 1u; }));
  std::ofstream(home.path() / "moved-out/inner/SKILL.md") << "x";
  settle(root);
  for (const auto& n : log.seen()) {
    EXPECT_NE(n.paths.front().filename(), "SKILL.md") << "a folder moved away is no longer watched";
  }
}

// Removing a link must not drop the watches of the folder it points to, which is still reached
// through its real path. Root plus each real folder and its sub gives 1 + 2 × 8 = 17 watched
// folders.
TEST_F(InotifyWatcherTest, KeepsWatchingAFolderWhenALinkToItGoes) {
  // Which of the two paths the walk meets first depends on the listing
  // order, so several pairs make sure the link comes first in some of them.
  constexpr int kPairs = 8;
  auto real = [&](int i) { return root / ("real-" + std::to_string(i)); };
  auto link = [&](int i) { return root / ("link-" + std::to_string(i)); };
  for (int i = 0; i < kPairs; ++i) {
    fs::create_directories(real(i) / "sub");
    fs::create_directory_symlink(real(i), link(i));
  }
  ASSERT_TRUE(watcher->watch(root).ok());
  for (int i = 0; i < kPairs; ++i) fs::remove(link(i));
  settle(root);
  for (int i = 0; i < kPairs; ++i) {
    for (const fs::path& folder : {real(i), real(i) / "sub"}) {
      std::ofstream(folder / "SKILL.md") << "x";
      EXPECT_TRUE(wait_until([&] { return log.saw(FsChange::FileCreated, folder / "SKILL.md"); }, 2s)) << folder;
    }
  }
  EXPECT_EQ(watcher->watched_folder_count(), 1u + 2 * kPairs);
}

// Watches asked for on several threads must come out exactly as one after
// another: the same folders, reached through the same paths, each folder's
// notifications named after the same path. Links decide most of that.
TEST_F(InotifyWatcherTest, WatchingOnSeveralThreadsEqualsWatchingOneFolderAfterAnother) {
  // The 40 plain skill folders give bulk. Links to real folders and to their subfolders, a link
  // leaving root and one coming back, a self-loop, a dangling link, a file link, a hidden folder
  // and an unreadable folder add the path choices the threads must agree on.
  for (int i = 0; i < 40; ++i) fs::create_directories(root / ("skill-" + std::to_string(i)) / "scripts/deep");
  for (int i = 0; i < 8; ++i) {
    fs::create_directories(root / ("real-" + std::to_string(i)) / "sub/subsub");
    fs::create_directory_symlink(root / ("real-" + std::to_string(i)), root / ("link-" + std::to_string(i)));
    fs::create_directory_symlink(root / ("real-" + std::to_string(i)) / "sub", root / ("a-" + std::to_string(i)));
  }
  fs::create_directories(home.path() / "outside/x/y");
  fs::create_directory_symlink(home.path() / "outside", root / "skill-3/outside");
  fs::create_directory_symlink(root / "skill-5", home.path() / "outside/x/back");
  fs::create_directory_symlink(root, root / "skill-7/scripts/loop");
  fs::create_directory_symlink(home.path() / "missing", root / "broken");
  std::ofstream(root / "file.md") << "x";
  fs::create_symlink(root / "file.md", root / "skill-1/file-link");
  fs::create_directories(root / ".hidden/inner");
  fs::create_directories(root / "locked/inner");
  // With no permissions, listing locked fails. Its permissions are restored at the end of the
  // test.
  fs::permissions(root / "locked", fs::perms::none);

  // Each call builds a fresh watcher whose handler ignores everything. It makes the same four
  // watch calls, in which the file is refused, and returns the watched paths and the folder count.
  auto watched = [&](unsigned threads) {
    auto created = InotifyWatcher::create([](const Result<FsNotification>&) {});
    EXPECT_TRUE(created.ok());
    auto& w = *created;
    // A second folder inside the first and one above it: what is watched
    // already is neither listed nor renamed.
    EXPECT_TRUE(w->watch(root / "skill-9", threads).ok());
    EXPECT_TRUE(w->watch(home.path(), threads).ok());
    EXPECT_TRUE(w->watch(root / "real-2/sub", threads).ok());
    EXPECT_FALSE(w->watch(root / "file.md", threads).ok());
    return std::make_pair(w->watched_paths(), w->watched_folder_count());
  };
  const auto serial = watched(1);
  // More than 150 paths shows the walk went deep, so agreement between thread counts means
  // something.
  ASSERT_GT(serial.first.size(), 150u);
  // Five repeats give differences in thread timing a chance to show.
  for (int run = 0; run < 5; ++run) EXPECT_EQ(watched(4), serial) << "run " << run;
  fs::permissions(root / "locked", fs::perms::owner_all);
}

// Opening and reading the file must produce no notification. After settle the log holds only the
// marker's two events, its creation first.
TEST_F(InotifyWatcherTest, NeverReportsReadingAFile) {
  std::ofstream(root / "SKILL.md") << "---\nname: s\n---\n";
  ASSERT_TRUE(watcher->watch(root).ok());
  std::string text;
  std::ifstream(root / "SKILL.md") >> text;
  EXPECT_EQ(text, "---");
  settle(root);
  ASSERT_EQ(log.seen().size(), 2u);  // the marker's creation and its data
  EXPECT_EQ(log.seen()[0].paths.front().filename(), "marker-1");
}

// A missing path and a file are both refused, and a refused watch adds no folder.
TEST_F(InotifyWatcherTest, RefusesWhatIsNotAFolder) {
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(watcher->watch(root / "missing").ok());
  EXPECT_FALSE(watcher->watch(root / "file").ok());
  EXPECT_EQ(watcher->watched_folder_count(), 0u);
}

}  // namespace
}  // namespace corvantis
