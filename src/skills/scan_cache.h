// scan_skills: every skill of the built-in roots and the custom folders, with
// two caches keyed by the scan fingerprint, computed on every call. The
// process-wide cache answers with a copy of its list; skill-index.json in the
// cache folder spares the first full scan after a restart. Either answers
// only when its fingerprint equals the new one byte for byte; only a full
// scan rewrites the index (atomically). Nothing here reports an error.
// The same answer is also given as the list's JSON text, written once for
// each list the process-wide cache takes and shared until it is replaced.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skills/app_handle.h"
#include "skills/result.h"
#include "skills/skill_record.h"

namespace corvantis {

struct ScanCache {
  std::string fingerprint;
  std::vector<DiscoveredSkill> skills;
};

std::vector<DiscoveredSkill> scan_skills(const AppHandle& app);

// scan_skills's list as compact JSON text, byte for byte what dump_compact of
// the records gives. `json` is null when a record is not valid UTF-8 text
// (the text cannot be written); `skills` then holds the list.
struct ScanAnswer {
  std::shared_ptr<const std::string> json;
  std::shared_ptr<const std::vector<DiscoveredSkill>> skills;
};
ScanAnswer scan_skills_json(const AppHandle& app);

// The cache folder joined with "skill-index.json"; nothing without one.
std::optional<std::filesystem::path> persistent_index_path(const AppHandle& app);

// The index file's text: compact {"fingerprint": ..., "skills": [...]}.
Result<std::string> scan_cache_to_text(const ScanCache& cache);
// Reads that text back; also accepts [fingerprint, skills]. Fails on a
// duplicated, missing or mistyped key and on trailing text.
Result<ScanCache> scan_cache_from_text(std::string_view text);

}  // namespace corvantis
