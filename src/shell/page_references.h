// Which files of the page build the program embeds: index.html and every file
// whose name appears, as a whole file name, in an embedded HTML, script or
// style file, followed transitively. Used by the build-time generator; no GTK.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::shell {

struct PageFile {
  std::string path;  // relative to the build output, "/" separated
  std::string bytes;
};

inline bool is_text_asset(std::string_view path) {
  for (std::string_view ext : {".html", ".js", ".mjs", ".css", ".svg", ".json", ".webmanifest"}) {
    if (path.ends_with(ext)) return true;
  }
  return false;
}

// True when `name` occurs in `text` as a whole file name, not inside a longer one.
inline bool mentions_file(std::string_view text, std::string_view name) {
  const auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  };
  for (auto at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const auto end = at + name.size();
    const bool starts = at == 0 || !name_char(text[at - 1]);
    // A sentence may end right after the name ("see app.js.").
    const bool ends = end == text.size() || !name_char(text[end]) ||
                      (text[end] == '.' && (end + 1 == text.size() || !name_char(text[end + 1])));
    if (starts && ends) return true;
  }
  return false;
}

// Indexes of the files reached from "index.html", in `files` order.
inline std::vector<std::size_t> referenced_files(const std::vector<PageFile>& files) {
  std::set<std::size_t> reached;
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].path == "index.html") {
      reached.insert(i);
      pending.push_back(i);
    }
  }
  while (!pending.empty()) {
    const PageFile& from = files[pending.back()];
    pending.pop_back();
    if (!is_text_asset(from.path)) continue;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (reached.count(i)) continue;
      const auto slash = files[i].path.rfind('/');
      const std::string_view name = std::string_view(files[i].path).substr(slash == std::string::npos ? 0 : slash + 1);
      if (mentions_file(from.bytes, name)) {
        reached.insert(i);
        pending.push_back(i);
      }
    }
  }
  return {reached.begin(), reached.end()};
}

}  // namespace corvantis::shell
