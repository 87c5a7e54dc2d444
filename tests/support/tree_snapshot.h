// A listing of everything below a folder (kind, content, link target, mode),
// compared before and after an operation to prove that a failure changed
// nothing on disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace corvantis::testing {

using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  TreeSnapshot out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::string key = fs::relative(p, root).string();
    struct stat st {};
    ::lstat(p.c_str(), &st);
    std::string mode = std::to_string(st.st_mode & 07777);
    if (fs::is_symlink(fs::symlink_status(p))) {
      out[key] = "link->" + fs::read_symlink(p).string();
    } else if (fs::is_directory(fs::symlink_status(p))) {
      out[key] = "dir " + mode;
    } else if (st.st_size > (1 << 20)) {
      out[key] = "file " + mode + " of " + std::to_string(st.st_size) + " bytes";  // large (often sparse) test files
    } else {
      std::ostringstream content;
      content << std::ifstream(p, std::ios::binary).rdbuf();
      out[key] = "file " + mode + " " + content.str();
    }
  }
  return out;
}

// Names in `folder` (not recursive) that contain `part`, e.g. ".tmp-".
inline int count_names_containing(const std::filesystem::path& folder, const std::string& part) {
  int n = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().find(part) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace corvantis::testing
