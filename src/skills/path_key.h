// Lexical equality of paths as written: the same components in the same
// order, so "/a/b", "/a//b/" and "/a/./b" are one folder, but nothing is
// resolved ("a/../b" and a link to /a/b are other paths).
#pragma once

#include <filesystem>
#include <string>

namespace corvantis {

// A text equal for two paths exactly when their components are equal.
std::string path_key(const std::filesystem::path& path);

}  // namespace corvantis
