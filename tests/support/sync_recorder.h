// Records every fsync made by the code under test, in order, by standing in
// for libc's fsync inside the test executable (the library is linked
// statically, so its calls land here) and then doing the real one. A probe
// may look at the disk at the moment of each sync, to prove what was durable
// before what. Include it in exactly one source file of a test executable.
#pragma once

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace corvantis::testing {

struct SyncEvent {
  std::string path;   // the file or folder synced
  std::string probe;  // what the probe saw at that moment
};

inline std::vector<SyncEvent>& sync_events() {
  static std::vector<SyncEvent> events;
  return events;
}

inline std::function<std::string(const std::string&)>& sync_probe() {
  static std::function<std::string(const std::string&)> probe;
  return probe;
}

}  // namespace corvantis::testing

extern "C" int fsync(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
  auto& probe = corvantis::testing::sync_probe();
  corvantis::testing::sync_events().push_back({path, probe ? probe(path) : ""});
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}
