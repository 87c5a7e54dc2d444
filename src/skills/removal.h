// Removing a skill folder or an orphan folder, optionally keeping a ZIP copy
// beside it (see zip_archive.h). Both pass the path guard first and act on
// canonical paths only. A folder is deleted only after its copy, when one is
// asked for, is complete, synced and in place; a failure before that leaves
// the folder untouched, and a root of skills is never deleted as a "skill".
#pragma once

#include <filesystem>

#include "skills/app_handle.h"
#include "skills/result.h"

namespace corvantis {

enum class Archive : bool { No, Yes };

// Deletes the folder that holds the SKILL.md at `path` (the link's target for
// a linked skill). Errors: the guard's text, "pasta da skill inválida",
// "pasta da skill não encontrada", the root refusal, and those of
// remove_dir_tree.
Status remove_skill(const AppHandle& app, const std::filesystem::path& path, Archive archive);

// Deletes a folder that holds no SKILL.md, a direct child of its given parent,
// which must lie inside an authorised root. A symbolic link is deleted as a
// link, never through to its target (and is refused with the archive flag, as
// is anything that is not a folder: there is nothing of its own to archive).
Status remove_orphan(const AppHandle& app, const std::filesystem::path& path, Archive archive);

// Deletes `folder` (canonical) with everything in it, links as links, after
// writing its ZIP copy with Archive::Yes. Errors: those of write_zip_copy, and
// "remover skill: {error}" when the deletion fails part-way (the copy stays).
Status remove_dir_tree(const std::filesystem::path& folder, Archive archive);

}  // namespace corvantis
