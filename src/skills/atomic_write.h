// The one atomic rewrite of the program: the bytes go to a temporary sibling
// in the target's own folder (named by the caller, with the process id so
// two running instances never share it), which is then renamed over the
// target. A reader sees the old file or the new one, never a part. On any
// failure the temporary file is removed and the target is left as it was.
// Also the two steps by which any temporary of the program becomes durable
// and visible: syncing its folder, and a rename that never replaces.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "skills/result.h"

namespace corvantis {

// Whether the data must reach the disk before the call returns: the file is
// synced before the rename and its folder after it.
enum class Sync : bool { No, Yes };

// `prefix` followed by this process's id in decimal: ".skill-index.tmp-" gives
// ".skill-index.tmp-4242".
std::string pid_temp_name(std::string_view prefix);

// Writes `bytes` to `temp_name` beside `target` (created or truncated with
// 0666 less the umask), then renames it over `target`. Errors: "write
// failed: {error}" (creating, writing or syncing the temporary file) and
// "rename failed: {error}", {error} being the system's text. A failed sync of
// the folder after the rename is not reported: the new file is in place.
Status atomic_write(const std::filesystem::path& target, std::string_view bytes, std::string_view temp_name,
                    Sync sync = Sync::No);

// Syncs `folder` so that the entries made in it survive a crash. Returns 0 or
// the errno of the failure.
int fsync_folder(const std::filesystem::path& folder);

// Renames `from` to `to` unless something exists at `to` (EEXIST then).
// Returns 0 or the errno of the failure. On a file system without the
// no-replace flag a file is hard-linked then unlinked (a link never
// replaces), and a folder is renamed only when nothing stands at `to`.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace corvantis
