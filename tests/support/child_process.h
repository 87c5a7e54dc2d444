// Some faults can only be staged in a process of their own: permission
// faults (an unreadable file, a folder that cannot be listed) do not exist
// for root, which CI containers often are, and a full disk is best played by
// a file-size limit. run_in_child runs a piece of a test in a forked child and
// hands back the text it returns; as_plain_user does so after giving up root
// for "nobody" (without root it just runs the piece here).
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvantis::testing {

inline constexpr uid_t kNobody = 65534;

inline bool running_as_root() { return ::geteuid() == 0; }

// The text `body` returns, computed in a forked child after `setup` ran there.
inline std::string run_in_child(const std::function<std::string()>& body,
                                const std::function<bool()>& setup = [] { return true; }) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string out = setup() ? body() : "child setup failed";
    ssize_t ignored = ::write(fds[1], out.data(), out.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

// Hands `tree` (and traversal of the folders above it) to the plain user when
// running as root, so a child that gave up root can work in it.
inline void give_to_plain_user(const std::filesystem::path& tree) {
  if (!running_as_root()) return;
  std::error_code ec;
  for (auto p = tree.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    std::filesystem::permissions(p, std::filesystem::perms::others_exec, std::filesystem::perm_options::add, ec);
  }
  (void)::lchown(tree.c_str(), kNobody, kNobody);
  for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    (void)::lchown(it->path().c_str(), kNobody, kNobody);
  }
}

inline std::string as_plain_user(const std::function<std::string()>& body) {
  if (!running_as_root()) return body();
  return run_in_child(body, [] { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; });
}

// The text `body` returns when no file may grow beyond `bytes`: writes past
// it fail with "File too large", as a full disk fails them.
inline std::string with_file_size_limit(rlim_t bytes, const std::function<std::string()>& body) {
  return run_in_child(body, [bytes] {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
}

}  // namespace corvantis::testing
