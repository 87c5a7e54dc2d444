// The ZIP copy written beside a folder before it is removed, so the user keeps
// an archive of what went. One entry per regular file at any depth, in
// depth-first walk order, named by its path relative to the folder with "/"
// (backslashes in names too); DEFLATE level 6, Unix mode 100644 and one DOS
// time (UTC, read once) on every entry; no entries for folders; no ZIP64, so a
// file over 4,294,967,295 bytes fails. A symbolic link to a regular file is
// refused; links to folders, dangling links and special files are left out,
// and so are the program's own temporaries (temp_files.h).
// Invariant: a copy is put in place only whole and synced, under a name that
// held nothing before; no temporary file outlives the call.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>

#include "skills/result.h"

namespace corvantis {

struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// `t` in UTC as the ZIP format's DOS date and time (two-second steps). A time
// the DOS form cannot hold (before 1980, after 2107) gives 1980-01-01 00:00:00.
DosDateTime dos_date_time_utc(std::time_t t);

// The name tried for the copy of `folder`: its path with the extension set to
// "zip" (pdf-tools.zip, my.skill -> my.zip, .cache -> .cache.zip), and for
// later attempts `n` > 1 the same with "-{n}" before ".zip" (pdf-tools-2.zip).
std::filesystem::path zip_copy_path(const std::filesystem::path& folder, unsigned n = 1);

// Where the copy is written first: the extension set to "zip.tmp-{pid}".
std::filesystem::path zip_temp_path(const std::filesystem::path& folder);

// Writes the copy of `folder` (a canonical folder path) through its temporary
// file, syncs it, renames it to the first free `zip_copy_path` (an existing
// copy is never replaced) and syncs the parent folder. Returns the copy's path.
// Stale temporaries beside the folder are removed first.
// Errors, each followed by the cause where there is one: "criar ZIP: ",
// "não é permitido arquivar symlinks dentro da skill", "ZIP: ",
// "ler arquivo: ", "escrever ZIP: ", "finalizar ZIP: ". On error nothing new
// is left beside the folder.
Result<std::filesystem::path> write_zip_copy(const std::filesystem::path& folder);

}  // namespace corvantis
