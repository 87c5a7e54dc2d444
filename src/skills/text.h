// Text helpers shared by the skill library: paths and bytes as UTF-8 text
// (invalid sequences become U+FFFD, one per maximal ill-formed subpart), the
// locale-independent full lower-case mapping used for sorting and grouping
// names, Unicode white-space trimming, and reading a file whole as UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "skills/result.h"

namespace corvantis {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The path's bytes as text, invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The path's bytes when they are valid UTF-8, else nothing.
std::optional<std::string> utf8_text(const std::filesystem::path& path);

// The default (root-locale) full lower-case mapping of Unicode: one
// character may map to several. The same on every machine, whatever LANG says.
std::string unicode_lower(std::string_view utf8);

// `text` without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

bool ascii_iequals(std::string_view a, std::string_view b);

// The last named component of a path, trailing separators and "." ignored:
// "/a/skills/" gives "skills"; "/", "" and a path ending in ".." give nothing.
std::optional<std::filesystem::path> last_component(const std::filesystem::path& path);

// The operating system's text for an error, as appended after ": ".
std::string os_error_text(int errno_value);
std::string os_error_text(const std::error_code& ec);

// Text given for a file whose bytes are not valid UTF-8.
inline constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";

// Reads the whole file (links followed) as UTF-8 text. The error is the
// system's text, or kInvalidUtf8Text.
Result<std::string> read_utf8_file(const std::filesystem::path& path);
// The same from an open descriptor, read to its end. `size_hint` is the size
// fstat gave (0 when unknown): a read that stops short exactly there is taken
// as the end, which spares the read that would only confirm it.
Result<std::string> read_utf8_fd(int fd, std::uint64_t size_hint = 0);

}  // namespace corvantis
