#include "skills/fingerprint.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "skills/dir_walk.h"
#include "skills/parallel.h"
#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr int kFingerprintDepth = 8;

const EVP_MD* sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

std::string hex_of(const unsigned char* digest, unsigned length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(length * 2, '0');
  for (unsigned i = 0; i < length; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return hex;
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
  return hex_of(digest, length);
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

// Files up to this size are read whole with one call and hashed at once;
// larger ones are streamed.
constexpr std::size_t kWholeReadLimit = 1 << 20;

// The hash of an open file whose size `fstat` gave: one read of one byte
// more than that size, which also sees the end of the file.
std::string sha256_small_file_hex(int fd, std::size_t size) {
  thread_local std::string buffer;
  if (buffer.size() < size + 1) buffer.resize(std::max<std::size_t>(size + 1, 65536));
  std::size_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    total += static_cast<std::size_t>(n);
    // Short exactly at the size fstat gave: the end, with no read to confirm it.
    if (size > 0 && total == size) break;
    if (total == buffer.size()) buffer.resize(buffer.size() * 2);  // it grew meanwhile
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(buffer.data(), total, digest, &length, sha256(), nullptr) != 1) return {};
  return hex_of(digest, length);
}

// A file as one stat sees it: any write, rename over it, change of
// permissions or of times gives another identity.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec mtime;
  struct timespec ctime;

  explicit FileIdentity(const struct stat& st)
      : device(st.st_dev), inode(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct IdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    std::uint64_t h = 0;
    for (auto part :
         {static_cast<std::uint64_t>(id.inode), static_cast<std::uint64_t>(id.device),
          static_cast<std::uint64_t>(id.ctime.tv_nsec), static_cast<std::uint64_t>(id.ctime.tv_sec)}) {
      h = (h ^ part) * 0x9e3779b97f4a7c15ULL;
      h ^= h >> 32;
    }
    return static_cast<std::size_t>(h);
  }
};

// The wall-clock time `span` ago, as file times are given.
struct timespec time_before_now(std::chrono::nanoseconds span) {
  const auto t = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch() - span);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  struct timespec out {};
  out.tv_sec = static_cast<time_t>(seconds.count());
  out.tv_nsec = static_cast<long>((t - seconds).count());
  return out;
}

bool earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The entries of one folder that the fingerprint looks at: the subfolders
// it may enter (ignored names left out) and its skill files.
struct Listing {
  std::vector<std::string> folders;
  std::vector<std::string> skill_files;
};

}  // namespace

// A folder's entries change only with its modification and change times, so
// a settled folder's listing is kept like a file's digest: an unchanged
// folder then costs one stat instead of being opened and read.
struct FileDigests::Table {
  std::unordered_map<FileIdentity, std::string, IdentityHash> digests;
  std::unordered_map<FileIdentity, std::shared_ptr<const Listing>, IdentityHash> listings;
};

namespace {

// What one fingerprint does with digests: those it may take as they are,
// and the moment before which a file's times must lie for its digest to be kept.
struct DigestUse {
  const FileDigests::Table* known = nullptr;  // null: every file is read
  bool keep = false;
  struct timespec settled_before {};
};

// The file lines found below one folder, whether some folder there could not
// be read (which drops every file line of its root), and the digests and
// listings to keep.
struct Found {
  std::vector<std::string> lines;
  bool failed = false;
  // Digests and listings newly read that may be kept, and those met again
  // in the table the run began with.
  std::vector<std::pair<FileIdentity, std::string>> digests;
  std::vector<std::pair<FileIdentity, std::shared_ptr<const Listing>>> listings;
  std::vector<const decltype(FileDigests::Table::digests)::value_type*> digests_met;
  std::vector<const decltype(FileDigests::Table::listings)::value_type*> listings_met;

  // Moves everything of `other` in, lines aside.
  void take_kept(Found& other) {
    auto append = [](auto& to, auto& from) {
      to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    append(digests, other.digests);
    append(listings, other.listings);
    append(digests_met, other.digests_met);
    append(listings_met, other.listings_met);
  }
};

bool settled(const struct stat& st, const DigestUse& use) {
  return earlier(st.st_mtim, use.settled_before) && earlier(st.st_ctim, use.settled_before);
}

// The line of a file that the walk saw as a regular file named SKILL.md in
// any case, with its own metadata (links not followed); nothing when that
// metadata cannot be read. A file whose identity is one with a known digest
// costs one stat; any other is opened relative to its open folder and read.
void add_skill_file_line(int folder_fd, const char* name, const std::string& path, const DigestUse& use,
                         Found& out) {
  struct stat st {};
  if (use.known && ::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    const FileIdentity identity(st);
    if (auto known = use.known->digests.find(identity); known != use.known->digests.end()) {
      out.lines.push_back(path_text(path) + ":" + metadata_text(st) + ":" + known->second);
      if (use.keep) out.digests_met.push_back(&*known);
      return;
    }
  }
  std::string hash;
  int fd = ::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    const bool have_metadata = ::fstat(fd, &st) == 0;
    if (have_metadata) {
      const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
      hash = size <= kWholeReadLimit ? sha256_small_file_hex(fd, size) : sha256_fd_hex(fd);
    }
    ::close(fd);
    if (!have_metadata) return;
    // Its metadata was taken before the read; a file that settled before
    // the fingerprint began cannot change again without a new change time.
    if (use.keep && !hash.empty() && settled(st, use)) {
      out.digests.emplace_back(FileIdentity(st), hash);
    }
  } else if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return;
  }
  out.lines.push_back(path_text(path) + ":" + metadata_text(st) + ":" + hash);
}

bool is_skill_file_name(std::string_view name) {
  return ascii_iequals(name, "SKILL.md");
}

// Lists the open folder `fd` (named `path`, at `depth`): adds the lines of
// its skill files and gives the subfolders that the walk enters.
std::vector<std::string> list_for_fingerprint(int fd, const std::string& path, int depth,
                                              const DigestUse& use, Found& out) {
  std::vector<std::string> subfolders;
  const bool listed = list_folder(fd, [&](const char* name, std::optional<EntryKind> kind) {
    if (!kind) {
      out.failed = true;
    } else if (*kind == EntryKind::Folder) {
      if (depth + 1 < kFingerprintDepth && !is_ignored_dir_name(name)) subfolders.emplace_back(name);
    } else if (*kind == EntryKind::File && is_skill_file_name(name)) {
      add_skill_file_line(fd, name, join_name(path, name), use, out);
    }
  });
  if (!listed) out.failed = true;
  return subfolders;
}

// Lists the open folder `fd`; false when it or one of its entries could not
// be read.
bool list_entries(int fd, Listing& out) {
  bool complete = true;
  const bool listed = list_folder(fd, [&](const char* name, std::optional<EntryKind> kind) {
    if (!kind) {
      complete = false;
    } else if (*kind == EntryKind::Folder) {
      if (!is_ignored_dir_name(name)) out.folders.emplace_back(name);
    } else if (*kind == EntryKind::File && is_skill_file_name(name)) {
      out.skill_files.emplace_back(name);
    }
  });
  return listed && complete;
}

// The folder `name` in `parent_fd` as one stat sees it, links followed.
std::optional<FileIdentity> folder_identity(int parent_fd, const char* name) {
  struct stat st {};
  if (::fstatat(parent_fd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FileIdentity(st);
}

// Walks the folder `name` in `parent_fd` (`path`, at `depth`) and everything
// below it on this thread. A folder with a kept listing is not opened: its
// entries are reached by their whole paths, so only while those paths stay
// within what the kernel resolves (a name is at most 255 bytes).
void walk_folder(int parent_fd, const char* name, const std::string& path, int depth, const DigestUse& use,
                 Found& out) {
  const bool whole_paths_resolve = path.size() + 1 + NAME_MAX < PATH_MAX;
  if (const auto identity =
          use.known && whole_paths_resolve ? folder_identity(parent_fd, name) : std::nullopt) {
    if (const auto known = use.known->listings.find(*identity); known != use.known->listings.end()) {
      const auto& listing = known->second;
      if (use.keep) out.listings_met.push_back(&*known);
      for (const auto& file : listing->skill_files) {
        const std::string file_path = join_name(path, file);
        add_skill_file_line(AT_FDCWD, file_path.c_str(), file_path, use, out);
      }
      if (depth + 1 >= kFingerprintDepth) return;
      for (const auto& sub : listing->folders) {
        if (out.failed) return;  // the root's file lines are dropped anyway
        const std::string sub_path = join_name(path, sub);
        walk_folder(AT_FDCWD, sub_path.c_str(), sub_path, depth + 1, use, out);
      }
      return;
    }
  }
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    out.failed = true;
    return;
  }
  // Taken before the listing, as a file's metadata is taken before its read.
  struct stat st {};
  const bool have_metadata = ::fstat(fd, &st) == 0;
  auto listing = std::make_shared<Listing>();
  if (!list_entries(fd, *listing)) out.failed = true;
  for (const auto& file : listing->skill_files)
    add_skill_file_line(fd, file.c_str(), join_name(path, file), use, out);
  if (depth + 1 < kFingerprintDepth) {
    for (const auto& sub : listing->folders) {
      if (out.failed) break;
      walk_folder(fd, sub.c_str(), join_name(path, sub), depth + 1, use, out);
    }
  }
  ::close(fd);
  if (use.keep && !out.failed && have_metadata && settled(st, use)) {
    out.listings.emplace_back(FileIdentity(st), std::move(listing));
  }
}

// One folder directly inside a root: the walks of these share the threads.
struct Subtree {
  std::size_t root;
  int root_fd;
  std::string name;
  std::string path;
};

// Lists every root on this thread, then walks the folders directly inside
// them in parallel. Order does not matter: the lines are sorted afterwards.
void walk_roots(const std::vector<std::pair<std::size_t, std::string>>& folders, const DigestUse& use,
                std::vector<char>& failed, std::vector<std::string>& lines,
                std::vector<std::size_t>& line_roots, Found& kept) {
  std::vector<Found> found(folders.size());
  std::vector<int> fds(folders.size(), -1);
  std::vector<Subtree> subtrees;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const auto& [root, path] = folders[i];
    fds[i] = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds[i] < 0) {
      found[i].failed = true;
      continue;
    }
    for (auto& name : list_for_fingerprint(fds[i], path, 0, use, found[i])) {
      std::string sub = join_name(path, name);
      subtrees.push_back({i, fds[i], std::move(name), std::move(sub)});
    }
  }
  std::vector<Found> below(subtrees.size());
  parallel_for(subtrees.size(), [&](std::size_t i) {
    const Subtree& s = subtrees[i];
    walk_folder(s.root_fd, s.name.c_str(), s.path, 1, use, below[i]);
  });
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  auto take = [&](std::size_t folder, Found& f) {
    const std::size_t root = folders[folder].first;
    if (f.failed) failed[root] = 1;
    for (auto& line : f.lines) {
      lines.push_back(std::move(line));
      line_roots.push_back(root);
    }
    kept.take_kept(f);
  };
  for (std::size_t i = 0; i < folders.size(); ++i) take(i, found[i]);
  for (std::size_t i = 0; i < subtrees.size(); ++i) take(subtrees[i].root, below[i]);
}

}  // namespace

std::string sha256_file_hex(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string hex = sha256_fd_hex(fd);
  ::close(fd);
  return hex;
}

FileDigests::FileDigests(std::chrono::nanoseconds settle)
    : settle_(settle), table_(std::make_shared<const Table>()) {}
FileDigests::~FileDigests() = default;

std::size_t FileDigests::size() const {
  return table()->digests.size();
}

std::shared_ptr<const FileDigests::Table> FileDigests::table() const {
  std::lock_guard lock(mutex_);
  return table_;
}

void FileDigests::replace(std::shared_ptr<const Table> table) {
  std::lock_guard lock(mutex_);
  table_ = std::move(table);
}

std::string scan_fingerprint(const std::vector<fs::path>& roots, FileDigests* digests) {
  // Taken before any file is looked at: every read below begins later.
  DigestUse use;
  std::shared_ptr<const FileDigests::Table> known;
  Found kept;
  if (digests) {
    known = digests->table();
    use.known = known.get();
    use.keep = true;
    use.settled_before = time_before_now(digests->settle());
  }
  std::vector<std::string> lines;
  std::vector<std::string> file_lines;
  std::vector<std::size_t> file_roots;
  std::vector<char> failed(roots.size(), 0);
  std::vector<std::pair<std::size_t, std::string>> folders;
  for (size_t i = 0; i < roots.size(); ++i) {
    const fs::path& root = roots[i];
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) {
      lines.push_back(path_text(root) + ":0:0");
      failed[i] = 1;
      continue;
    }
    lines.push_back(path_text(root) + ":" + metadata_text(st));
    if (S_ISDIR(st.st_mode)) {
      folders.emplace_back(i, root.native());
    } else if (S_ISREG(st.st_mode) && is_skill_file_name(root.filename().native())) {
      // A root that is itself a skill file is the walk's only entry; the walk
      // sees a link there as a link, whatever it points to.
      struct stat own {};
      if (::lstat(root.c_str(), &own) == 0 && S_ISREG(own.st_mode)) {
        Found found;
        add_skill_file_line(AT_FDCWD, root.c_str(), root.native(), use, found);
        for (auto& line : found.lines) {
          file_lines.push_back(std::move(line));
          file_roots.push_back(i);
        }
        kept.take_kept(found);
      }
    }
  }
  walk_roots(folders, use, failed, file_lines, file_roots, kept);
  // With nothing newly read the table stays as it is: what it holds for
  // files and folders that are gone is still true, and it does not grow.
  if (digests && (!kept.digests.empty() || !kept.listings.empty())) {
    auto table = std::make_shared<FileDigests::Table>();
    for (const auto* met : kept.digests_met) table->digests.insert(*met);
    for (const auto* met : kept.listings_met) table->listings.insert(*met);
    for (auto& [identity, digest] : kept.digests)
      table->digests.insert_or_assign(identity, std::move(digest));
    for (auto& [identity, listing] : kept.listings)
      table->listings.insert_or_assign(identity, std::move(listing));
    digests->replace(std::move(table));
  }
  for (size_t i = 0; i < file_lines.size(); ++i) {
    if (!failed[file_roots[i]]) lines.push_back(std::move(file_lines[i]));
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
