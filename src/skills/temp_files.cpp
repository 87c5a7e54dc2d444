/*
 * Recognises the program's own temporaries by name and entry kind, and removes those whose writer
 * has stopped. temporary_owner splits a name at its last ".tmp-" mark, parses the process id and
 * checks the stem against the pattern for that kind. sweep_stale_temporaries lists a folder and
 * stats each candidate without following links. It collects the stale entries and removes them
 * only after the listing is closed.
 */
#include "skills/temp_files.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skills/atomic_write.h"
#include "skills/text.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTmpMark = ".tmp-";

// A process id as the program writes it: decimal, no sign, no leading zero.
std::optional<pid_t> parse_pid(std::string_view digits) {
  // Ten digits reach past the largest 32-bit id (2147483647), and the check after the loop rejects
  // anything larger. A leading zero rejects "0" and "012".
  if (digits.empty() || digits.size() > 10 || digits.front() == '0') return std::nullopt;
  long long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(value);
}

// Whether a process of that id runs, or might: only a clear "no such
// process" lets its temporaries go. A reused id keeps them a while longer.
bool may_run(pid_t pid) {
  // This process never treats its own temporaries, which may still be in use, as stale.
  if (pid == ::getpid()) return true;
  if (::kill(pid, 0) == 0) return true;
  // EPERM means the process exists but belongs to someone else, so only ESRCH lets the temporaries
  // go.
  return errno != ESRCH;
}

std::optional<TempKind> kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return TempKind::File;
  if (S_ISDIR(st.st_mode)) return TempKind::Folder;
  return std::nullopt;  // links, pipes, devices: never ours
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::optional<pid_t> temporary_owner(std::string_view name, TempKind kind) {
  // The last mark is used, so "a.tmp-1.zip.tmp-42" has stem "a.tmp-1.zip" and owner 42.
  const auto mark = name.rfind(kTmpMark);
  if (mark == std::string_view::npos) return std::nullopt;
  const auto pid = parse_pid(name.substr(mark + kTmpMark.size()));
  if (!pid) return std::nullopt;
  const std::string_view stem = name.substr(0, mark);
  if (kind == TempKind::File) {
    constexpr std::string_view kZip = ".zip";
    // A bare ".zip" stem is refused, because a ZIP copy needs a name before the extension.
    if (stem == ".SKILL.md" || (stem.size() > kZip.size() && stem.ends_with(kZip))) return pid;
    return std::nullopt;
  }
  // A folder needs "." plus at least one character, e.g. ".foo.tmp-12"; the stem "." alone is not
  // enough.
  if (stem.size() > 1 && stem.front() == '.') return pid;
  return std::nullopt;
}

bool is_temporary(std::string_view name, const fs::file_status& own) {
  if (fs::is_regular_file(own)) return is_temporary(name, TempKind::File);
  if (fs::is_directory(own)) return is_temporary(name, TempKind::Folder);
  return false;
}

std::string temporary_folder_name(const fs::path& name) {
  return pid_temp_name("." + path_text(name) + std::string(kTmpMark));
}

void sweep_stale_temporaries(const fs::path& folder) {
  // Removal waits until the directory stream is closed, so deleting entries cannot disturb
  // readdir.
  std::vector<std::pair<std::string, TempKind>> stale;
  {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;
    while (const dirent* d = ::readdir(dir.get())) {
      const std::string_view name(d->d_name);
      // This cheap name test comes before any stat call.
      if (name.find(kTmpMark) == std::string_view::npos) continue;
      struct stat st {};
      // With links not followed, a link stats as a link, kind_of rejects it, and its target is
      // never touched.
      if (::fstatat(::dirfd(dir.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const auto kind = kind_of(st);
      if (!kind) continue;
      if (const auto owner = temporary_owner(name, *kind); owner && !may_run(*owner)) {
        stale.emplace_back(name, *kind);
      }
    }
  }
  for (const auto& [name, kind] : stale) {
    const fs::path path = folder / name;
    if (kind == TempKind::File) {
      (void)::unlink(path.c_str());
    } else {
      std::error_code ignored;
      fs::remove_all(path, ignored);  // links inside are removed as links
    }
  }
}

}  // namespace corvantis
