#include "skills/zip_archive.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "skills/atomic_write.h"
#include "skills/temp_files.h"
#include "skills/text.h"

namespace corvantis {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxEntrySize = 0xFFFFFFFFull;  // beyond this an entry would need ZIP64
constexpr zip_uint32_t kEntryMode = 0100644;
constexpr int kDeflateLevel = 6;
constexpr std::string_view kSymlinkRefused = "não é permitido arquivar symlinks dentro da skill";
constexpr std::string_view kLargeFileText = "Large file option has not been set";

// The End Of Central Directory record of an archive without entries: libzip
// refuses to write one, but the copy of a folder holding no files must still
// be a valid ZIP.
constexpr unsigned char kEmptyArchive[22] = {'P', 'K', 5, 6};

// Writes everything or returns the errno of the failure (0 on success).
int write_all(int fd, const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

std::string zip_error_text(zip_t* za) { return zip_strerror(za); }

// libzip writes the archive straight into our own temporary file through this
// source, so no file of libzip's choosing ever appears beside the folder.
struct FileTarget {
  int fd = -1;
  int write_errno = 0;  // the first failed write, to tell a full disk from a libzip fault
  zip_error_t error{};
};

zip_int64_t target_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* target = static_cast<FileTarget*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
          ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT: {
      // An empty file: opened with ZIP_TRUNCATE it becomes a new archive.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &target->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = 0;
      return sizeof(*st);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_REMOVE:
      if (::ftruncate(target->fd, 0) != 0 || ::lseek(target->fd, 0, SEEK_SET) < 0) {
        zip_error_set(&target->error, ZIP_ER_WRITE, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_WRITE:
      if (int e = write_all(target->fd, data, len); e != 0) {
        if (target->write_errno == 0) target->write_errno = e;
        zip_error_set(&target->error, ZIP_ER_WRITE, e);
        return -1;
      }
      return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &target->error);
      if (args == nullptr) return -1;
      if (::lseek(target->fd, args->offset, args->whence) < 0) {
        zip_error_set(&target->error, ZIP_ER_SEEK, errno);
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      off_t at = ::lseek(target->fd, 0, SEEK_CUR);
      if (at < 0) zip_error_set(&target->error, ZIP_ER_TELL, errno);
      return at;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&target->error, data, len);
    default:
      zip_error_set(&target->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// One file's content, opened and streamed only while libzip compresses it, so
// memory stays flat however large the folder is.
struct EntryFile {
  fs::path path;
  std::uint64_t size = 0;
  int fd = -1;
  std::string* read_failure = nullptr;  // the first failure, for the error text
  zip_error_t error{};

  zip_int64_t fail(int code, int e) {
    if (read_failure->empty()) *read_failure = "ler arquivo: " + os_error_text(e);
    zip_error_set(&error, code, e);
    return -1;
  }
};

zip_int64_t entry_callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* entry = static_cast<EntryFile*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
      // The size decides whether libzip reaches for ZIP64, so it must be known.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &entry->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = entry->size;
      return sizeof(*st);
    }
    case ZIP_SOURCE_OPEN:
      // No links followed: the walk refused links, and one put in place since must not be read through.
      entry->fd = ::open(entry->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      return entry->fd < 0 ? entry->fail(ZIP_ER_OPEN, errno) : 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do {
        n = ::read(entry->fd, data, len);
      } while (n < 0 && errno == EINTR);
      return n < 0 ? entry->fail(ZIP_ER_READ, errno) : n;
    }
    case ZIP_SOURCE_CLOSE:
      if (entry->fd >= 0) ::close(entry->fd);
      entry->fd = -1;
      return 0;
    case ZIP_SOURCE_FREE:
      if (entry->fd >= 0) ::close(entry->fd);
      zip_error_fini(&entry->error);
      delete entry;
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry->error, data, len);
    default:
      zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The temporary file and the archive being built; whatever the outcome, the
// temporary file is closed and gone when this ends.
class ZipBuild {
 public:
  ZipBuild(fs::path temp, int fd) : temp_(std::move(temp)) {
    target_.fd = fd;
    zip_error_init(&target_.error);
  }
  ~ZipBuild() {
    if (za_ != nullptr) zip_discard(za_);
    if (target_.fd >= 0) ::close(target_.fd);
    ::unlink(temp_.c_str());
    zip_error_fini(&target_.error);
  }
  ZipBuild(const ZipBuild&) = delete;
  ZipBuild& operator=(const ZipBuild&) = delete;

  Status begin() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(target_callback, &target_, &error);
    if (source != nullptr) {
      za_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
      if (za_ == nullptr) zip_source_free(source);
    }
    if (za_ == nullptr) {
      std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      return err("criar ZIP: " + text);
    }
    zip_error_fini(&error);
    stamp_ = dos_date_time_utc(std::time(nullptr));
    return {};
  }

  Status add_tree(const fs::path& folder);
  Status finish();
  Result<fs::path> put_in_place(const fs::path& folder);

 private:
  Status add_file(const fs::path& path, const std::string& name);

  fs::path temp_;
  FileTarget target_;
  zip_t* za_ = nullptr;
  DosDateTime stamp_;
  std::string read_failure_;
  zip_uint64_t entries_ = 0;
};

Status ZipBuild::add_file(const fs::path& path, const std::string& name) {
  std::error_code ec;
  auto followed = fs::status(path, ec);
  if (ec || !fs::is_regular_file(followed)) return {};  // folders, links to folders, dangling links, devices
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return err(std::string(kSymlinkRefused));

  zip_error_t error;
  zip_error_init(&error);
  auto* entry = new EntryFile{path, static_cast<std::uint64_t>(st.st_size), -1, &read_failure_, {}};
  zip_error_init(&entry->error);
  zip_source_t* source = zip_source_function_create(entry_callback, entry, &error);
  if (source == nullptr) {
    delete entry;
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return err("ZIP: " + text);
  }
  zip_error_fini(&error);
  zip_int64_t index = zip_file_add(za_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return err("ZIP: " + zip_error_text(za_));
  }
  ++entries_;
  auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(za_, at, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(za_, at, stamp_.time, stamp_.date, 0) != 0 ||
      zip_file_set_external_attributes(za_, at, 0, ZIP_OPSYS_UNIX, kEntryMode << 16) != 0) {
    return err("ZIP: " + zip_error_text(za_));
  }

  // The content is read when the archive is finished; an unreadable file is
  // caught now, in walk order, before anything more is done.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return err("ler arquivo: " + os_error_text(errno));
  ::close(fd);
  if (entry->size > kMaxEntrySize) return err("escrever ZIP: " + std::string(kLargeFileText));
  return {};
}

Status ZipBuild::add_tree(const fs::path& folder) {
  // Depth-first with an explicit stack: each subfolder's content comes right
  // after the subfolder, in the order the file system lists entries.
  struct Level {
    fs::directory_iterator it;
    std::string prefix;  // entry-name prefix, "" or "sub/dir/"
  };
  std::vector<Level> stack;
  std::error_code ec;
  fs::directory_iterator top(folder, ec);
  if (ec) return {};  // an unreadable folder gives an empty copy; its removal then fails on it
  stack.push_back({std::move(top), ""});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.it == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    const fs::path path = level.it->path();
    std::string name = path_text(path.filename());
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    name = level.prefix + name;
    level.it.increment(ec);
    if (ec) level.it = fs::directory_iterator();  // the rest of this folder cannot be read: skip it

    auto own = fs::symlink_status(path, ec);
    // A temporary left by a killed process (a save's, an inner ZIP copy's, a
    // build folder) is no part of the skill.
    if (!ec && is_temporary(path.filename().native(), own)) continue;
    if (!ec && fs::is_directory(own)) {
      fs::directory_iterator sub(path, ec);
      if (!ec) stack.push_back({std::move(sub), name + "/"});  // `level` may dangle from here on
      continue;
    }
    if (Status added = add_file(path, name); !added) return added;
  }
  return {};
}

Status ZipBuild::finish() {
  if (entries_ == 0) {
    zip_discard(za_);
    za_ = nullptr;
    if (int e = write_all(target_.fd, kEmptyArchive, sizeof kEmptyArchive); e != 0) {
      return err("escrever ZIP: " + os_error_text(e));
    }
  } else if (zip_close(za_) != 0) {
    if (!read_failure_.empty()) return err(read_failure_);
    if (target_.write_errno != 0) return err("escrever ZIP: " + os_error_text(target_.write_errno));
    return err("finalizar ZIP: " + zip_error_text(za_));
  } else {
    za_ = nullptr;
  }
  // The folder is deleted right after this: the copy must be on the disk first.
  if (::fsync(target_.fd) != 0) return err("finalizar ZIP: " + os_error_text(errno));
  int fd = target_.fd;
  target_.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) return err("finalizar ZIP: " + os_error_text(errno));
  return {};
}

Result<fs::path> ZipBuild::put_in_place(const fs::path& folder) {
  for (unsigned n = 1;; ++n) {
    fs::path copy = zip_copy_path(folder, n);
    int e = rename_no_replace(temp_, copy);
    if (e == EEXIST) continue;  // an earlier copy is never replaced
    if (e != 0) return err("finalizar ZIP: " + os_error_text(e));
    if (int s = fsync_folder(copy.parent_path()); s != 0) {
      // Not known to be durable: the folder must not be deleted on its strength.
      ::unlink(copy.c_str());
      return err("finalizar ZIP: " + os_error_text(s));
    }
    return copy;
  }
}

}  // namespace

DosDateTime dos_date_time_utc(std::time_t t) {
  std::tm tm{};
  if (::gmtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 207) {
    return {static_cast<std::uint16_t>((0 << 9) | (1 << 5) | 1), 0};
  }
  DosDateTime out;
  out.date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  out.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return out;
}

fs::path zip_copy_path(const fs::path& folder, unsigned n) {
  if (n <= 1) return fs::path(folder).replace_extension("zip");
  fs::path stem = folder.stem();
  stem += "-" + std::to_string(n) + ".zip";
  return folder.parent_path() / stem;
}

fs::path zip_temp_path(const fs::path& folder) {
  return fs::path(folder).replace_extension("zip.tmp-" + std::to_string(::getpid()));
}

Result<fs::path> write_zip_copy(const fs::path& folder) {
  const fs::path temp = zip_temp_path(folder);
  sweep_stale_temporaries(temp.parent_path());
  // O_NOFOLLOW: a link planted at the temporary name must not redirect the write.
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return err("criar ZIP: " + os_error_text(errno));
  ZipBuild build(temp, fd);
  if (Status s = build.begin(); !s) return err(s.error());
  if (Status s = build.add_tree(folder); !s) return err(s.error());
  if (Status s = build.finish(); !s) return err(s.error());
  return build.put_in_place(folder);
}

}  // namespace corvantis
