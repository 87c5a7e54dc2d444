// The path guard: every operation on an existing skill passes it first and
// then works on the canonical path it returns. Invariant: a guarded path is
// canonical, names a regular file reached by a name "SKILL.md", and lies
// inside an authorised root, compared component by component.
#pragma once

#include <filesystem>
#include <vector>

#include "skills/result.h"

namespace corvantis {

// A path whose text holds a NUL character names no file: every system call
// would read it only up to the NUL, so a name check on the whole text and a
// file-system call on its head would see two different paths. Every path
// received from outside is refused with this before any file-system call.
bool names_no_file(const std::filesystem::path& path);

// True when the canonical form of `path` (which must exist) equals or lies
// below the canonical form of one of `roots`; roots that cannot be
// canonicalised (or name no file) are skipped. /a/bc is not within /a/b.
bool path_within(const std::filesystem::path& path, const std::vector<std::filesystem::path>& roots);

// Checks, in this order: the last component is exactly "SKILL.md" (a path
// that names no file fails here, before any file-system call); it is a
// regular file (links followed); it lies within the built-in roots or
// `roots`. Returns its canonical path, or the first check's error text.
Result<std::filesystem::path> authorized_skill_file(const std::filesystem::path& path,
                                                    const std::vector<std::filesystem::path>& roots);

}  // namespace corvantis
