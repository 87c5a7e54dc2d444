#include "skills/atomic_write.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skills/text.h"

namespace corvantis {
namespace {

Error write_failed(int error) {
  return err("write failed: " + os_error_text(error));
}

// Writes everything or returns the errno of the failure (0 on success).
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

int fsync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    // Only an empty folder could be replaced, and only in the moment after this test.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::string pid_temp_name(std::string_view prefix) {
  return std::string(prefix) + std::to_string(::getpid());
}

Status atomic_write(const std::filesystem::path& target, std::string_view bytes, std::string_view temp_name,
                    Sync sync) {
  const std::filesystem::path folder = target.parent_path();
  const std::filesystem::path temp = folder / temp_name;
  // The temporary name is ours (it carries our process id): whatever stands
  // there is a leftover of a crashed process or a planted link. Remove it and
  // create afresh, never writing through a link to some other file.
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return write_failed(errno);
  int error = write_all(fd, bytes);
  if (error == 0 && sync == Sync::Yes && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return write_failed(error);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return err("rename failed: " + os_error_text(error));
  }
  if (sync == Sync::Yes) (void)fsync_folder(folder.empty() ? std::filesystem::path(".") : folder);
  return {};
}

}  // namespace corvantis
