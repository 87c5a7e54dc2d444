#include "skills/scan_cache.h"

#include <mutex>

#include "skills/atomic_write.h"
#include "skills/custom_folders.h"
#include "skills/fingerprint.h"
#include "skills/json_codec.h"
#include "skills/scan.h"
#include "skills/skill_json_text.h"
#include "skills/text.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// The last scan of this process. The mutex is held only to compare a
// fingerprint and copy a list, never while the disk is read.
std::mutex cache_mutex;
std::optional<ScanCache> scan_cache_slot;

void store_in_memory(const std::string& fingerprint, const std::vector<DiscoveredSkill>& skills) {
  ScanCache fresh{fingerprint, skills};
  std::lock_guard lock(cache_mutex);
  scan_cache_slot = std::move(fresh);
}

std::optional<std::vector<DiscoveredSkill>> from_memory(const std::string& fingerprint) {
  std::lock_guard lock(cache_mutex);
  if (!scan_cache_slot || scan_cache_slot->fingerprint != fingerprint) return std::nullopt;
  return scan_cache_slot->skills;
}

std::optional<std::vector<DiscoveredSkill>> from_index(const std::optional<fs::path>& index,
                                                       const std::string& fingerprint) {
  if (!index) return std::nullopt;
  auto text = read_utf8_file(*index);
  if (!text) return std::nullopt;
  auto cache = scan_cache_from_text(*text);
  if (!cache || cache->fingerprint != fingerprint) return std::nullopt;
  return std::move(cache->skills);
}

// Best effort: a cache folder that cannot be written costs only the next
// process's first full scan.
void write_index(const std::optional<fs::path>& index, const ScanCache& cache) {
  if (!index || !index->has_parent_path()) return;
  std::error_code ec;
  fs::create_directories(index->parent_path(), ec);
  if (ec) return;
  auto text = scan_cache_to_text(cache);
  if (!text) return;
  (void)atomic_write(*index, *text, pid_temp_name(".skill-index.tmp-"));
}

}  // namespace

std::optional<fs::path> persistent_index_path(const AppHandle& app) {
  auto dir = app.cache_dir();
  if (!dir) return std::nullopt;
  return *dir / "skill-index.json";
}

Result<std::string> scan_cache_to_text(const ScanCache& cache) {
  // Written straight from the records: the text dump_compact gives for
  // {"fingerprint", "skills"}, without a JSON tree in between.
  std::string text;
  text.reserve(cache.fingerprint.size() + 256 * cache.skills.size() + 32);
  text += "{\"fingerprint\":";
  if (!append_json_string(text, cache.fingerprint)) return err("the fingerprint is not valid UTF-8");
  text += ",\"skills\":";
  auto skills = append_skills_json_text(text, cache.skills);
  if (!skills) return Error{skills.error()};
  text += '}';
  return text;
}

namespace {

// The index as this program writes it, read straight into records.
std::optional<ScanCache> read_written_scan_cache(std::string_view text) {
  WrittenJsonReader reader(text);
  ScanCache cache;
  if (!reader.literal("{\"fingerprint\":") || !reader.string(cache.fingerprint) ||
      !reader.literal(",\"skills\":"))
    return std::nullopt;
  auto skills = reader.skills();
  if (!skills || !reader.literal("}") || !reader.at_end()) return std::nullopt;
  cache.skills = std::move(*skills);
  return cache;
}

}  // namespace

Result<ScanCache> scan_cache_from_text(std::string_view text) {
  if (auto written = read_written_scan_cache(text)) return std::move(*written);
  // Any other form goes through the general reader, which also says why a
  // text is refused.
  auto parsed = parse_json_strict(text);
  if (!parsed) return Error{parsed.error()};
  const nlohmann::json* fingerprint = nullptr;
  const nlohmann::json* skills = nullptr;
  if (parsed->is_array()) {
    if (parsed->size() != 2) return invalid_length(parsed->size(), "struct ScanCache with 2 elements");
    fingerprint = &(*parsed)[0];
    skills = &(*parsed)[1];
  } else if (parsed->is_object()) {
    auto f = parsed->find("fingerprint");
    if (f == parsed->end()) return missing_field("fingerprint");
    auto s = parsed->find("skills");
    if (s == parsed->end()) return missing_field("skills");
    fingerprint = &*f;
    skills = &*s;
  } else {
    return invalid_type(*parsed, "struct ScanCache");
  }
  auto fingerprint_text = as_string(*fingerprint);
  if (!fingerprint_text) return Error{fingerprint_text.error()};
  auto list = skills_from_json(*skills);
  if (!list) return Error{list.error()};
  return ScanCache{std::move(*fingerprint_text), std::move(*list)};
}

std::vector<DiscoveredSkill> scan_skills(const AppHandle& app) {
  const std::string fingerprint = scan_fingerprint(authorized_roots(app));
  if (auto cached = from_memory(fingerprint)) return std::move(*cached);

  const auto index = persistent_index_path(app);
  if (auto indexed = from_index(index, fingerprint)) {
    store_in_memory(fingerprint, *indexed);
    return std::move(*indexed);
  }

  ScanCache fresh{fingerprint, scan_all(app)};
  store_in_memory(fresh.fingerprint, fresh.skills);
  write_index(index, fresh);
  return std::move(fresh.skills);
}

}  // namespace corvantis
