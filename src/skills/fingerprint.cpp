#include "skills/fingerprint.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "skills/dir_walk.h"
#include "skills/text.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr int kFingerprintDepth = 8;
// Below this many files the threads cost more than they save.
constexpr size_t kParallelFrom = 16;
constexpr unsigned kMaxHashThreads = 8;

const EVP_MD* sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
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

struct SkillFileLine {
  fs::path path;
  std::string head;  // "{path}:{mtime}:{size}:"
  std::string hash;
};

void hash_all(std::vector<SkillFileLine>& files) {
  auto hash_range = [&files](std::atomic<size_t>& next) {
    for (size_t i = next++; i < files.size(); i = next++) files[i].hash = sha256_file_hex(files[i].path);
  };
  std::atomic<size_t> next{0};
  const unsigned threads =
      files.size() < kParallelFrom ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxHashThreads);
  std::vector<std::jthread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back([&] { hash_range(next); });
  hash_range(next);
}

}  // namespace

std::string sha256_file_hex(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, sha256(), nullptr) == 1;
  unsigned char buffer[65536];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ok = EVP_DigestUpdate(ctx, buffer, static_cast<size_t>(n)) == 1;
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(length * 2, '0');
  for (unsigned i = 0; i < length; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string scan_fingerprint(const std::vector<fs::path>& roots) {
  std::vector<std::string> lines;
  std::vector<SkillFileLine> files;
  const WalkOptions walk = pruning_walk(kFingerprintDepth);
  for (const auto& root : roots) {
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0) {
      lines.push_back(path_text(root) + ":" + millis_text(st.st_mtim) + ":" + std::to_string(st.st_size));
    } else {
      lines.push_back(path_text(root) + ":0:0");
    }
    std::vector<SkillFileLine> found;
    bool failed = false;
    walk_dir(
        root, walk,
        [&](const WalkEntry& entry) {
          if (entry.kind != EntryKind::File) return true;
          const std::string_view name =
              entry.depth == 0 ? std::string_view(entry.path.filename().native()) : entry.name;
          if (!ascii_iequals(name, "SKILL.md")) return true;
          struct stat file_stat {};
          if (::lstat(entry.path.c_str(), &file_stat) != 0) return true;
          found.push_back({entry.path,
                           path_text(entry.path) + ":" + millis_text(file_stat.st_mtim) + ":" +
                               std::to_string(file_stat.st_size) + ":",
                           {}});
          return true;
        },
        [&](const fs::path&) { failed = true; });
    if (failed) continue;
    std::move(found.begin(), found.end(), std::back_inserter(files));
  }
  hash_all(files);
  lines.reserve(lines.size() + files.size());
  for (auto& file : files) lines.push_back(std::move(file.head) + file.hash);
  std::sort(lines.begin(), lines.end());
  std::string fingerprint;
  size_t total = 0;
  for (const auto& line : lines) total += line.size() + 1;
  fingerprint.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) fingerprint += '|';
    fingerprint += lines[i];
  }
  return fingerprint;
}

}  // namespace corvantis
