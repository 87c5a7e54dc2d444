// scan_skills: every skill of the built-in roots and the custom folders, with
// two caches keyed by the scan fingerprint, computed on every call. The
// process-wide cache answers with a copy of its list; skill-index.json in the
// cache folder spares the first full scan after a restart. Either answers
// only when its fingerprint equals the new one byte for byte; only a full
// scan rewrites the index (atomically). Nothing here reports an error.
#pragma once

#include <filesystem>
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

// The cache folder joined with "skill-index.json"; nothing without one.
std::optional<std::filesystem::path> persistent_index_path(const AppHandle& app);

// The index file's text: compact {"fingerprint": ..., "skills": [...]}.
Result<std::string> scan_cache_to_text(const ScanCache& cache);
// Reads that text back; also accepts [fingerprint, skills]. Fails on a
// duplicated, missing or mistyped key and on trailing text.
Result<ScanCache> scan_cache_from_text(std::string_view text);

}  // namespace corvantis
