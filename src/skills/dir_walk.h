// The folder walk of the skill library: depth first from one starting folder
// (depth 0, followed when it is a link), each folder yielded before its
// contents, entries in the order the file system lists them. Links below the
// start are yielded as links and never entered. A folder that `keep` refuses
// is neither yielded nor entered; an entry that cannot be read is reported to
// `on_error` and the walk goes on.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvantis {

enum class EntryKind : unsigned char { File, Folder, Link, Other };

struct WalkEntry {
  const std::filesystem::path& path;
  std::string_view name;  // last component; empty for the starting folder
  int depth;
  EntryKind kind;  // as the walk sees it: links not followed below the start
};

struct WalkOptions {
  int max_depth = 8;
  // Folders below the start that the walk leaves out; by default the ignored
  // directory names (tool_roots.h).
  std::function<bool(std::string_view name)> prune_folder;
};

WalkOptions pruning_walk(int max_depth);
WalkOptions unpruned_walk(int max_depth);

// Calls `on_entry` for each yielded entry and `on_error` for each entry that
// could not be read (including a start that does not exist). Returning false
// from `on_entry` ends the walk.
void walk_dir(const std::filesystem::path& start, const WalkOptions& options,
              const std::function<bool(const WalkEntry&)>& on_entry,
              const std::function<void(const std::filesystem::path&)>& on_error);

// Lists one open folder as getdents64 gives it: names with their types (links
// not followed), in the file system's order, "." and ".." left out. An entry
// whose type has to be asked for and cannot be read comes with no kind.
// False when the folder could not be read to its end.
bool list_folder(int folder_fd, const std::function<void(const char* name, std::optional<EntryKind> kind)>& on_entry);

// `folder` joined with one entry name as std::filesystem::path's `/` joins
// them: a separator between, unless `folder` already ends with one.
std::string join_name(const std::string& folder, std::string_view name);

}  // namespace corvantis
