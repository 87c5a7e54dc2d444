// A throw-away home folder for one test: HOME and the XDG folders point into
// it while the fixture lives, and everything under it is removed afterwards.
// Tests never touch the real home.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

namespace corvantis::testing {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvantis-test-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    save("HOME");
    save("XDG_CONFIG_HOME");
    save("XDG_CACHE_HOME");
    ::setenv("HOME", root_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CACHE_HOME");
  }
  ~TempHome() {
    restore();
    std::error_code ec;
    // Tests may leave unreadable folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return root_; }

  // Writes `content` at `relative` below the home, creating parent folders.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& content) const {
    auto target = root_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << content;
    return target;
  }

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_[count_++] = {name, v ? std::optional<std::string>(v) : std::nullopt};
  }
  void restore() {
    for (int i = 0; i < count_; ++i) {
      if (saved_[i].value) ::setenv(saved_[i].name.c_str(), saved_[i].value->c_str(), 1);
      else ::unsetenv(saved_[i].name.c_str());
    }
  }

  std::filesystem::path root_;
  Saved saved_[3];
  int count_ = 0;
};

}  // namespace corvantis::testing
