#include "skills/path_key.h"

namespace corvantis {

std::string path_key(const std::filesystem::path& path) {
  std::string key;
  bool first = true;
  for (const auto& part : path) {
    const std::string& name = part.native();
    // A leading "." names the current folder; anywhere else it adds nothing,
    // and an empty element only marks a trailing separator.
    const bool skipped = name.empty() || (name == "." && !first);
    first = false;
    if (skipped) continue;
    key += name;
    key += '\0';  // never part of a name
  }
  return key;
}

}  // namespace corvantis
