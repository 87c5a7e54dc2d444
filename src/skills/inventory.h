// The diagnosis of the whole inventory: totals over every scanned skill,
// skills whose full-Unicode lower-cased names are equal (a "duplicate" when
// every copy has the same size and time, else "divergent"; contents are not
// compared), and orphan folders: folders directly inside a skills folder,
// name not beginning with ".", holding no SKILL.md and no other Markdown
// file. It writes nothing and cannot fail; both lists come back sorted
// bytewise (issues by name, orphans by path).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/app_handle.h"
#include "skills/skill_record.h"

namespace corvantis {

enum class IssueKind : unsigned char { Duplicate, Divergent };

struct InventoryIssue {
  std::string name;  // the lower-cased group key, not any member's spelling
  IssueKind kind = IssueKind::Duplicate;
  std::vector<std::string> locations;  // every member's path, in scan order
  std::uint64_t size_bytes = 0;        // all copies together
  std::optional<std::string> canonical;  // the newest member; ties go to the later one

  bool operator==(const InventoryIssue&) const = default;
};

struct OrphanEntry {
  std::string path;  // root joined with the folder's name, not canonicalised
  std::string root;
  std::uint64_t size_bytes = 0;  // files below it; a link counts its own length

  bool operator==(const OrphanEntry&) const = default;
};

struct InventoryReport {
  std::uint64_t total_skills = 0;
  std::uint64_t total_bytes = 0;
  std::vector<InventoryIssue> issues;
  std::vector<OrphanEntry> orphans;

  bool operator==(const InventoryReport&) const = default;
};

// scan_skills, then the issues, then the orphans of the built-in roots and
// of the "skill"/"skills" folders of the custom folders.
InventoryReport diagnose_inventory(const AppHandle& app);

// The steps on their own.
std::vector<InventoryIssue> name_issues(const std::vector<DiscoveredSkill>& skills);
// The built-in roots, then per custom folder: itself when named "skill" or
// "skills", then such folders found below it down to depth 4.
std::vector<std::filesystem::path> orphan_roots(const std::vector<std::filesystem::path>& built_in,
                                                const std::vector<CustomFolder>& custom);
// `threads` examine the roots' folders at once (0: as the machine allows; 1:
// one after another); the result is the same either way.
std::vector<OrphanEntry> scan_orphans(const std::vector<std::filesystem::path>& roots, unsigned threads = 0);

void to_json(nlohmann::ordered_json& j, const InventoryIssue& issue);
void to_json(nlohmann::ordered_json& j, const OrphanEntry& orphan);
void to_json(nlohmann::ordered_json& j, const InventoryReport& report);

}  // namespace corvantis
