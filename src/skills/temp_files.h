// The program's own temporaries. Each carries its writer's process id and
// lies beside what it becomes: the file ".SKILL.md.tmp-{pid}" (a save), the
// file "{name}.zip.tmp-{pid}" (a ZIP copy) and the folder ".{name}.tmp-{pid}"
// (a skill being installed or duplicated). A process killed part-way leaves
// its temporary behind. Such a leftover is never taken for the user's data:
// whatever lists, copies or archives a folder skips every temporary. It is
// removed the next time the program writes in its folder, once no process
// of its id runs any more. Only a name that is exactly one of these patterns,
// on an entry of the pattern's kind (a regular file, or a folder that is not
// a link), is ever skipped or removed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace corvantis {

enum class TempKind : unsigned char { File, Folder };

// The writer's process id when `name` is exactly a temporary of that kind.
std::optional<pid_t> temporary_owner(std::string_view name, TempKind kind);

inline bool is_temporary(std::string_view name, TempKind kind) { return temporary_owner(name, kind).has_value(); }

// The same for a directory entry by its own status (links not followed): a
// link or a special file is never a temporary.
bool is_temporary(std::string_view name, const std::filesystem::file_status& own);

// The folder in which the skill folder `name` is built by this process before
// it is renamed into place: ".{name}.tmp-{pid}", the name as valid UTF-8 text
// (U+FFFD for other bytes) so that every walk takes it for a hidden folder.
std::string temporary_folder_name(const std::filesystem::path& name);

// Removes from `folder`'s direct entries every temporary whose writer no
// longer runs (a folder with everything in it). A process that runs, or may
// run (one we may not signal, the program itself), keeps its temporaries.
// Best effort: what cannot be removed stays, without an error.
void sweep_stale_temporaries(const std::filesystem::path& folder);

}  // namespace corvantis
