/*
 * Builds a DiscoveredSkill from one Markdown file. skill_from_file opens and fstats the file and
 * hands the descriptor to skill_from_open_file, which reads the whole text as UTF-8, finds the
 * canonical path through /proc or std::filesystem::canonical, and parses the front matter. Missing
 * keys fall back to the folder name (or "unnamed") and to empty text. mtime_ms and is_md are the
 * metadata helpers.
 */
#include "skills/skill_reader.h"

#include <climits>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "skills/text.h"

namespace corvantis {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FrontMatter {
  std::optional<std::string> name, description, version;
};

// Strips every c at either end, not only a matching pair: "\"a" becomes "a".
std::string_view strip_both_ends(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

FrontMatter read_front_matter(std::string_view text) {
  FrontMatter keys;
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // The text right after the opening "---" is the first block line, so "---name: x" still yields
  // name "x".
  if (!text.starts_with("---")) return keys;
  text.remove_prefix(3);
  // Any later line starting with "---" closes, "----" included; without one no key is read.
  const size_t close = text.find("\n---");
  if (close == std::string_view::npos) return keys;
  std::string_view block = text.substr(0, close);
  while (true) {
    const size_t end = block.find('\n');
    // On the last line end is npos and substr takes the rest of the block.
    std::string_view line = block.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only the first colon splits, so "description: a: b" gives "a: b"; lines without a colon are
    // skipped.
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view key = trim_white_space(line.substr(0, colon));
      std::string_view value = trim_white_space(line.substr(colon + 1));
      // Double quotes go first: "'x'" becomes x, but '"x"' keeps its inner quotes, since
      // apostrophes are stripped only after.
      value = strip_both_ends(strip_both_ends(value, '"'), '\'');
      // An empty value leaves the key unset so the fallback applies; a repeated key keeps the
      // later value.
      if (!value.empty()) {
        if (key == "name")
          keys.name = std::string(value);
        else if (key == "description")
          keys.description = std::string(value);
        else if (key == "version")
          keys.version = std::string(value);
      }
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return keys;
}

std::string folder_name_or_unnamed(const std::filesystem::path& file) {
  if (auto folder = last_component(file.parent_path())) {
    if (auto text = utf8_text(*folder)) return *text;
  }
  return "unnamed";
}

// The kernel names the open file by its canonical path in /proc, in one call
// instead of one per component; without /proc, or for a file removed
// meanwhile, the path is resolved component by component.
std::filesystem::path canonical_of_open_file(int fd, const std::filesystem::path& file) {
  char target[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), target, PATH_MAX);
  // Only an absolute answer is taken as a path.
  if (n > 0 && target[0] == '/') {
    std::string_view resolved(target, static_cast<size_t>(n));
    // Linux appends " (deleted)" to the link of a file unlinked after opening; that path no longer
    // names it.
    if (!resolved.ends_with(" (deleted)")) return std::filesystem::path(std::string(resolved));
  }
  std::error_code ec;
  auto canonical = std::filesystem::canonical(file, ec);
  return ec ? file : canonical;
}

}  // namespace

std::uint64_t mtime_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  // Milliseconds are truncated: tv_nsec 999999999 adds 999, not 1000.
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
}

std::uint64_t mtime_ms(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return mtime_ms(st);
}

bool has_md_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  // dot == 0 means a name like ".md" with no extension; "a.MD" and "b.mdc" pass.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return ascii_iequals(extension, "md") || ascii_iequals(extension, "mdc");
}

bool is_md(const std::filesystem::path& path) {
  auto name = last_component(path);
  // The name test runs first, so only candidate names cost a stat call.
  if (!name || !has_md_extension(name->native())) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<SkillFile> skill_from_open_file(int fd, const struct stat* metadata, const std::filesystem::path& file,
                                              std::optional<std::filesystem::path> canonical, std::string_view label) {
  const bool have_metadata = metadata != nullptr;
  // Without metadata a zeroed stat is used, and size and mtime are not filled in.
  const struct stat st = have_metadata ? *metadata : (struct stat){};
  auto text = read_utf8_fd(fd, have_metadata && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
  if (!text) return std::nullopt;
  // The canonical path is sought only after the text was read successfully.
  if (!canonical) canonical = canonical_of_open_file(fd, file);
  FrontMatter keys = read_front_matter(*text);

  SkillFile out{std::move(*canonical), {}};
  DiscoveredSkill& skill = out.skill;
  // id is the canonical path while path keeps `file` as given, so two links to one file share an
  // id.
  skill.id = path_text(out.canonical);
  skill.name = keys.name ? std::move(*keys.name) : folder_name_or_unnamed(file);
  skill.description = keys.description.value_or("");
  skill.version = keys.version.value_or("");
  skill.tools = {std::string(label)};
  skill.path = path_text(file);
  if (have_metadata) {
    skill.mtime_ms = mtime_ms(st);
    skill.size_bytes = static_cast<std::uint64_t>(st.st_size);
  }
  return out;
}

std::optional<SkillFile> skill_from_file(const std::filesystem::path& file, std::string_view label) {
  // open follows links; the descriptor is closed after skill_from_open_file, whatever it returned.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const bool have_metadata = ::fstat(fd, &st) == 0;
  auto found = skill_from_open_file(fd, have_metadata ? &st : nullptr, file, std::nullopt, label);
  ::close(fd);
  return found;
}

}  // namespace corvantis
