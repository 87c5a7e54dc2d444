#include "skills/fingerprint.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr int kFingerprintDepth = 8;
constexpr unsigned kMaxThreads = 8;

const EVP_MD* sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// Hex SHA-256 of everything readable from `fd`; empty when a read fails.
std::string sha256_fd_hex(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), sha256(), nullptr) == 1;
  unsigned char buffer[65536];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    ok = EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(n)) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(length * 2, '0');
  for (unsigned i = 0; i < length; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return hex;
}

// Milliseconds since the epoch, kept wide so no time overflows; 0 before it.
std::string millis_text(const struct timespec& t) {
  if (t.tv_sec < 0) return "0";
  unsigned __int128 ms = static_cast<unsigned __int128>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(ms % 10)));
    ms /= 10;
  } while (ms != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string metadata_text(const struct stat& st) {
  return millis_text(st.st_mtim) + ":" + std::to_string(st.st_size);
}

struct FileLine {
  size_t root;
  std::string text;
};

// The line of a file that the walk saw as a regular file named SKILL.md in
// any case, with its own metadata (links not followed); nothing when that
// metadata cannot be read.
std::optional<std::string> skill_file_line(const fs::path& path) {
  struct stat st {};
  std::string hash;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    const bool have_metadata = ::fstat(fd, &st) == 0;
    if (have_metadata) hash = sha256_fd_hex(fd);
    ::close(fd);
    if (!have_metadata) return std::nullopt;
  } else if (::lstat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return path_text(path) + ":" + metadata_text(st) + ":" + hash;
}

bool is_skill_file_name(std::string_view name) {
  return ascii_iequals(name, "SKILL.md");
}

// Walks every root at once on a few threads, hashing skill files as they are
// found. Folder order does not matter: the lines are sorted afterwards.
class ParallelFingerprintWalk {
 public:
  explicit ParallelFingerprintWalk(size_t roots) : failed_(roots) {}

  void add_folder(fs::path path, size_t root) { pending_.push_back({std::move(path), 0, root}); }
  void add_line(size_t root, std::string text) { lines_.push_back({root, std::move(text)}); }
  void fail(size_t root) { failed_[root].store(true, std::memory_order_relaxed); }
  bool failed(size_t root) const { return failed_[root].load(std::memory_order_relaxed); }

  void run() {
    if (pending_.empty()) return;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back([this] { work(); });
    work();
  }

  std::vector<FileLine>& lines() { return lines_; }

 private:
  struct Folder {
    fs::path path;
    int depth;
    size_t root;
  };

  void work() {
    std::vector<FileLine> found;
    std::vector<Folder> children;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !pending_.empty() || busy_ == 0; });
      if (pending_.empty()) break;
      Folder folder = std::move(pending_.back());
      pending_.pop_back();
      ++busy_;
      lock.unlock();
      visit(folder, found, children);
      lock.lock();
      --busy_;
      const bool more = !children.empty();
      for (auto& child : children) pending_.push_back(std::move(child));
      children.clear();
      if (more)
        wake_.notify_all();
      else if (busy_ == 0 && pending_.empty())
        wake_.notify_all();
    }
    std::move(found.begin(), found.end(), std::back_inserter(lines_));
  }

  void visit(const Folder& folder, std::vector<FileLine>& found, std::vector<Folder>& children) {
    if (failed(folder.root)) return;  // its file lines are dropped anyway
    DIR* dir = ::opendir(folder.path.c_str());
    if (!dir) return fail(folder.root);
    const int depth = folder.depth + 1;
    for (;;) {
      errno = 0;
      const dirent* d = ::readdir(dir);
      if (!d) {
        if (errno != 0) fail(folder.root);
        break;
      }
      const std::string_view name(d->d_name);
      if (name == "." || name == "..") continue;
      unsigned char type = d->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat((folder.path / name).c_str(), &st) != 0) {
          fail(folder.root);
          continue;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) {
        if (depth < kFingerprintDepth && !is_ignored_dir_name(name)) {
          children.push_back({folder.path / name, depth, folder.root});
        }
      } else if (type == DT_REG && is_skill_file_name(name)) {
        if (auto line = skill_file_line(folder.path / name)) found.push_back({folder.root, std::move(*line)});
      }
    }
    ::closedir(dir);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Folder> pending_;
  unsigned busy_ = 0;
  std::vector<FileLine> lines_;  // appended under the mutex when a worker ends
  std::vector<std::atomic<bool>> failed_;
};

}  // namespace

std::string sha256_file_hex(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string hex = sha256_fd_hex(fd);
  ::close(fd);
  return hex;
}

std::string scan_fingerprint(const std::vector<fs::path>& roots) {
  std::vector<std::string> lines;
  ParallelFingerprintWalk walk(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) {
    const fs::path& root = roots[i];
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) {
      lines.push_back(path_text(root) + ":0:0");
      walk.fail(i);
      continue;
    }
    lines.push_back(path_text(root) + ":" + metadata_text(st));
    if (S_ISDIR(st.st_mode)) {
      walk.add_folder(root, i);
    } else if (S_ISREG(st.st_mode) && is_skill_file_name(root.filename().native())) {
      // A root that is itself a skill file is the walk's only entry; the walk
      // sees a link there as a link, whatever it points to.
      struct stat own {};
      if (::lstat(root.c_str(), &own) == 0 && S_ISREG(own.st_mode)) {
        if (auto line = skill_file_line(root)) walk.add_line(i, std::move(*line));
      }
    }
  }
  walk.run();
  for (auto& line : walk.lines()) {
    if (!walk.failed(line.root)) lines.push_back(std::move(line.text));
  }
  std::sort(lines.begin(), lines.end());
  size_t total = 0;
  for (const auto& line : lines) total += line.size() + 1;
  std::string fingerprint;
  fingerprint.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) fingerprint += '|';
    fingerprint += lines[i];
  }
  return fingerprint;
}

}  // namespace corvantis
