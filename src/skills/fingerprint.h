// The scan fingerprint: one text that sums up the roots and their skill
// files, compared byte for byte to decide whether a cached scan still holds.
// Lines: "{root}:{mtime}:{size}" for every root (":0:0" when it cannot be
// read), and "{path}:{mtime}:{size}:{sha256}" for every regular file named
// SKILL.md in any ASCII case, down to depth 8 with ignored folders pruned; a
// root whose walk errs keeps only its root line. All lines sorted bytewise
// and joined with "|". Files are hashed in parallel; the text is the same.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvantis {

std::string scan_fingerprint(const std::vector<std::filesystem::path>& roots);

// SHA-256 of the file's whole content as 64 lower-case hex digits; empty
// when the file cannot be read.
std::string sha256_file_hex(const std::filesystem::path& path);

}  // namespace corvantis
