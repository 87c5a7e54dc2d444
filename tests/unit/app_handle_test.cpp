/*
 * Checks xdg_config_dir and xdg_cache_dir inside a TempHome, which points HOME at a temporary
 * folder and unsets both XDG variables. With the XDG variables unset, both folders fall under
 * HOME. An absolute XDG value is used as the base, and a relative one falls back to HOME. Without
 * HOME, both calls fail.
 */
#include "skills/app_handle.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace corvantis {
namespace {

TEST(AppFolders, FollowHomeWhenXdgIsUnset) {
  testing::TempHome home;
  EXPECT_EQ(xdg_config_dir().value(), home.path() / ".config" / "com.corvantis.app");
  EXPECT_EQ(xdg_cache_dir().value(), home.path() / ".cache" / "com.corvantis.app");
}

// Each variable is judged on its own, so one call takes the XDG base and the other falls back to
// HOME in the same test.
TEST(AppFolders, PreferAbsoluteXdgFoldersAndIgnoreRelativeOnes) {
  testing::TempHome home;
  ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
  EXPECT_EQ(xdg_config_dir().value(), std::filesystem::path("/xdg/config/com.corvantis.app"));
  EXPECT_EQ(xdg_cache_dir().value(), home.path() / ".cache" / "com.corvantis.app");
}

// TempHome restores HOME when it is destroyed, so unsetting it here does not reach later tests.
TEST(AppFolders, FailWithoutHome) {
  testing::TempHome home;
  ::unsetenv("HOME");
  EXPECT_FALSE(xdg_config_dir().ok());
  EXPECT_FALSE(xdg_cache_dir().ok());
}

}  // namespace
}  // namespace corvantis
