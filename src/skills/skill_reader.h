// Reads one Markdown skill file into a DiscoveredSkill from its front matter:
// the text after any byte-order marks, opened by "---" and closed by the
// first later line that begins with "---"; one "key: value" per line, values
// trimmed of white space, then of double quotes, then of apostrophes. Only
// name, description and version are read; nothing is cached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/stat.h>

#include "skills/skill_record.h"

namespace corvantis {

struct SkillFile {
  std::filesystem::path canonical;  // the path as given when it cannot be canonicalised
  DiscoveredSkill skill;
};

// Nothing when the file cannot be read whole as UTF-8 text.
std::optional<SkillFile> skill_from_file(const std::filesystem::path& file, std::string_view label);

// The same from `file` already open as `fd`, with its metadata (null when
// fstat failed). `canonical` is the file's canonical path when the caller
// knows it (built from a canonical folder with no link on the way);
// otherwise it is asked of the kernel.
std::optional<SkillFile> skill_from_open_file(int fd, const struct stat* metadata, const std::filesystem::path& file,
                                              std::optional<std::filesystem::path> canonical,
                                              std::string_view label);

// A regular file (links followed) whose extension is md or mdc in any ASCII
// letter case; ".md" alone has no extension.
bool is_md(const std::filesystem::path& path);

// The extension test of is_md alone, on a file name.
bool has_md_extension(std::string_view file_name);

// Modification time in ms since the epoch (links followed); 0 when it
// cannot be read or lies before the epoch.
std::uint64_t mtime_ms(const std::filesystem::path& path);
std::uint64_t mtime_ms(const struct stat& st);

}  // namespace corvantis
