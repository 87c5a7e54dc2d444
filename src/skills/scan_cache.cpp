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

using SharedSkills = std::shared_ptr<const std::vector<DiscoveredSkill>>;
using SharedText = std::shared_ptr<const std::string>;

// The last scan of this process. Its list and text are shared and never
// changed; the mutex is held only to compare a fingerprint and copy
// pointers, never while the disk is read or text is written.
struct HeldScan {
  std::string fingerprint;
  SharedSkills skills;
  // The list's JSON text: not yet written, or null when it cannot be.
  std::optional<SharedText> json;
};
std::mutex cache_mutex;
std::optional<HeldScan> scan_cache_slot;

// Spares the fingerprint the reading of files that have not changed since
// an earlier call; this process's own, never written anywhere.
FileDigests file_digests;

void store_in_memory(HeldScan fresh) {
  std::lock_guard lock(cache_mutex);
  scan_cache_slot = std::move(fresh);
}

std::optional<ScanAnswer> from_memory(const std::string& fingerprint) {
  std::lock_guard lock(cache_mutex);
  if (!scan_cache_slot || scan_cache_slot->fingerprint != fingerprint) return std::nullopt;
  return ScanAnswer{scan_cache_slot->json.value_or(nullptr), scan_cache_slot->skills};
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

// Null when a record is not valid UTF-8 text.
SharedText skills_json_text(const std::vector<DiscoveredSkill>& skills) {
  std::string text;
  text.reserve(256 * skills.size() + 2);
  if (!append_skills_json_text(text, skills)) return nullptr;
  return std::make_shared<const std::string>(std::move(text));
}

// The index file's text around the list's own JSON text.
Result<std::string> index_text(const std::string& fingerprint, std::string_view skills_json) {
  std::string text;
  text.reserve(fingerprint.size() + skills_json.size() + 32);
  text += "{\"fingerprint\":";
  if (!append_json_string(text, fingerprint)) return err("the fingerprint is not valid UTF-8");
  text += ",\"skills\":";
  text += skills_json;
  text += '}';
  return text;
}

// Best effort: a cache folder that cannot be written costs only the next
// process's first full scan.
void write_index(const std::optional<fs::path>& index, const std::string& fingerprint,
                 const SharedText& skills_json) {
  if (!index || !index->has_parent_path()) return;
  std::error_code ec;
  fs::create_directories(index->parent_path(), ec);
  if (ec) return;
  if (!skills_json) return;  // a record that is not UTF-8 text cannot be written
  auto text = index_text(fingerprint, *skills_json);
  if (!text) return;
  (void)atomic_write(*index, *text, pid_temp_name(".skill-index.tmp-"));
}

// scan_skills's steps, the list as the process-wide cache holds it. Only a
// full scan writes the list's text at once (the index needs it); a list
// read from the index gets its text when it is first asked for.
ScanAnswer held_scan(const AppHandle& app) {
  std::string fingerprint = scan_fingerprint(authorized_roots(app), &file_digests);
  if (auto cached = from_memory(fingerprint)) return std::move(*cached);

  const auto index = persistent_index_path(app);
  if (auto indexed = from_index(index, fingerprint)) {
    auto skills = std::make_shared<const std::vector<DiscoveredSkill>>(std::move(*indexed));
    store_in_memory({std::move(fingerprint), skills, std::nullopt});
    return {nullptr, std::move(skills)};
  }

  auto skills = std::make_shared<const std::vector<DiscoveredSkill>>(scan_all(app));
  auto json = skills_json_text(*skills);
  store_in_memory({fingerprint, skills, json});
  write_index(index, fingerprint, json);
  return {std::move(json), std::move(skills)};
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
  std::string skills;
  skills.reserve(256 * cache.skills.size() + 2);
  auto written = append_skills_json_text(skills, cache.skills);
  if (!written) return Error{written.error()};
  return index_text(cache.fingerprint, skills);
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
  return *held_scan(app).skills;
}

ScanAnswer scan_skills_json(const AppHandle& app) {
  ScanAnswer answer = held_scan(app);
  if (answer.json) return answer;
  {
    std::lock_guard lock(cache_mutex);
    // Written already, or known not to be writable.
    if (scan_cache_slot && scan_cache_slot->skills == answer.skills && scan_cache_slot->json) {
      answer.json = *scan_cache_slot->json;
      return answer;
    }
  }
  answer.json = skills_json_text(*answer.skills);
  std::lock_guard lock(cache_mutex);
  // Kept only beside the list it was written from: a newer scan may have replaced it meanwhile.
  if (scan_cache_slot && scan_cache_slot->skills == answer.skills) scan_cache_slot->json = answer.json;
  return answer;
}

}  // namespace corvantis
