// The scan fingerprint: one text that sums up the roots and their skill
// files, compared byte for byte to decide whether a cached scan still holds.
// Lines: "{root}:{mtime}:{size}" for every root (":0:0" when it cannot be
// read), and "{path}:{mtime}:{size}:{sha256}" for every regular file named
// SKILL.md in any ASCII case, down to depth 8 with ignored folders pruned; a
// root whose walk errs keeps only its root line. All lines sorted bytewise
// and joined with "|". Files are hashed in parallel; the text is the same.
//
// Given a FileDigests, a file whose identity is unchanged since an earlier
// fingerprint of this process is not read again: its digest is kept under
// the file's device, inode, size, and modification and change times to the
// nanosecond, from one stat. A folder's listing is kept the same way, since
// its entries change only with its times. The text is the same as without.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvantis {

// Digests of skill files and listings of folders, kept in memory only
// (never shared with another process). A change moves a file's or folder's
// change time, which no program can set back; but a change within the same
// clock tick as the last may leave both times as they were. So a digest or
// listing is kept only when the two times lie at least `settle` before the
// fingerprint that read it began; anything changed more recently is read
// again every time until it has settled. `settle` must cover the file
// system's time granularity. A fingerprint that read anything anew keeps
// only what it met; one that read nothing leaves the table as it was.
// Safe to share between threads.
class FileDigests {
 public:
  static constexpr std::chrono::nanoseconds kSettle = std::chrono::seconds(2);
  explicit FileDigests(std::chrono::nanoseconds settle = kSettle);
  ~FileDigests();
  FileDigests(const FileDigests&) = delete;
  FileDigests& operator=(const FileDigests&) = delete;

  // How many digests are kept.
  std::size_t size() const;

  struct Table;  // the digests, by identity; never changed once shared
  std::chrono::nanoseconds settle() const { return settle_; }
  std::shared_ptr<const Table> table() const;
  void replace(std::shared_ptr<const Table> table);

 private:
  std::chrono::nanoseconds settle_;
  mutable std::mutex mutex_;
  std::shared_ptr<const Table> table_;
};

std::string scan_fingerprint(const std::vector<std::filesystem::path>& roots, FileDigests* digests = nullptr);

// SHA-256 of the file's whole content as 64 lower-case hex digits; empty
// when the file cannot be read.
std::string sha256_file_hex(const std::filesystem::path& path);

}  // namespace corvantis
