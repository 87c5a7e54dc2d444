// The user's own folders added to the scan, kept in custom_folders.json in the
// configuration folder. The file is read afresh at every use and rewritten
// whole, atomically; nothing validates its entries (duplicates, empty,
// relative or missing paths are kept as given, in order).
#pragma once

#include <filesystem>
#include <vector>

#include "skills/app_handle.h"
#include "skills/result.h"
#include "skills/skill_record.h"

namespace corvantis {

// The configuration folder joined with "custom_folders.json", or
// "config dir unavailable: {error}".
Result<std::filesystem::path> custom_folders_path(const AppHandle& app);

// The list in the file; empty when the file is missing, unreadable or
// malformed anywhere (which leaves it untouched). Never fails.
std::vector<CustomFolder> get_custom_folders(const AppHandle& app);

// Rewrites the file with `folders` exactly as given, pretty-printed, then
// emits "skills-changed". On failure the previous file is unchanged and no
// event is sent.
Status set_custom_folders(const AppHandle& app, const std::vector<CustomFolder>& folders);

// The built-in roots followed by the path of every custom folder, unchanged.
std::vector<std::filesystem::path> authorized_roots(const AppHandle& app);

}  // namespace corvantis
