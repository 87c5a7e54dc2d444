// A stand-in for the application shell in tests: folders under a temporary
// root, and every emitted event recorded in order.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "skills/app_handle.h"

namespace corvantis::testing {

// Implements AppHandle by recording emitted events and giving out two folders derived from the
// root. The constructor only composes those paths and creates nothing on disk.
class FakeApp : public AppHandle {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };

  explicit FakeApp(std::filesystem::path root)
      : config_(root / ".config" / kAppIdentifier), cache_(root / ".cache" / kAppIdentifier) {}

  // emit is const but appends, hence the mutable fields; the lock lets other threads emit while a
  // test reads events().
  void emit(std::string_view event, const nlohmann::json& payload) const override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  // Setting config_available or cache_available to false makes the matching call return an error
  // instead of the path.
  Result<std::filesystem::path> config_dir() const override {
    if (!config_available) return err("no config folder in this test");
    return config_;
  }
  Result<std::filesystem::path> cache_dir() const override {
    if (!cache_available) return err("no cache folder in this test");
    return cache_;
  }

  // Returns a copy taken under the lock, so the caller can iterate while more events arrive.
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  bool config_available = true;
  bool cache_available = true;

 private:
  std::filesystem::path config_;
  std::filesystem::path cache_;
  mutable std::mutex mutex_;
  mutable std::vector<Event> events_;
};

}  // namespace corvantis::testing
