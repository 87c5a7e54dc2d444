/*
 * Decides whether a path names a file inside allowed roots. `path_within` resolves the path and
 * each root with `canonical`, which follows links and removes "..", then compares whole
 * components. `authorized_skill_file` applies that check to a file named SKILL.md that exists as a
 * regular file, over the built-in roots plus the caller's, and returns the resolved path.
 */
#include "skills/path_guard.h"

#include <algorithm>

#include "skills/text.h"
#include "skills/tool_roots.h"

namespace corvantis {
namespace {

bool starts_with_components(const std::filesystem::path& path, const std::filesystem::path& root) {
  // True when every component of `root` matches the start of `path`; root /a/b against /a/bc/x
  // stops at "b" versus "bc", so it fails.
  auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

}  // namespace

bool names_no_file(const std::filesystem::path& path) {
  return path.native().find('\0') != std::filesystem::path::string_type::npos;
}

bool path_within(const std::filesystem::path& path, const std::vector<std::filesystem::path>& roots) {
  if (names_no_file(path)) return false;
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return false;
  for (const auto& root : roots) {
    // A root that cannot be resolved is skipped rather than failing the check.
    if (names_no_file(root)) continue;
    const auto canonical_root = std::filesystem::canonical(root, ec);
    if (ec) continue;
    if (starts_with_components(canonical, canonical_root)) return true;
  }
  return false;
}

Result<std::filesystem::path> authorized_skill_file(const std::filesystem::path& path,
                                                    const std::vector<std::filesystem::path>& roots) {
  if (names_no_file(path) || last_component(path) != std::filesystem::path("SKILL.md")) {
    return err("o caminho não aponta para um arquivo SKILL.md");
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return err("SKILL.md não encontrado");
  auto all_roots = built_in_roots();
  all_roots.insert(all_roots.end(), roots.begin(), roots.end());
  if (!path_within(path, all_roots)) return err("caminho fora das raízes de skills autorizadas");
  // Resolved again because `path_within` returns only a yes or no.
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return err("caminho inválido: " + os_error_text(ec));
  return canonical;
}

}  // namespace corvantis
