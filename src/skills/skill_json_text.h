// DiscoveredSkill lists as JSON text without a JSON tree in between, for the
// scan's large lists. The writer gives byte for byte what dump_compact of
// skill_to_json gives (compact, the nine keys in field order, non-ASCII as
// UTF-8, controls as \b \f \n \r \t or \u00xx) and fails, as it does, on
// text that is not valid UTF-8. The reader takes only text exactly as the
// writer writes it and answers nothing for anything else: a caller then
// hands the text to the general reader, which decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/result.h"
#include "skills/skill_record.h"

namespace corvantis {

// Appends `text` as a JSON string; false (with `out` partly written) when it
// is not valid UTF-8.
bool append_json_string(std::string& out, std::string_view text);

// Appends "[{...},{...}]".
Status append_skills_json_text(std::string& out, const std::vector<DiscoveredSkill>& skills);

// Reads from the front of `text` as the writer wrote it, advancing `text`
// past what was read; nothing when the text is written in any other way.
class WrittenJsonReader {
 public:
  explicit WrittenJsonReader(std::string_view text) : text_(text) {}

  bool literal(std::string_view expected);
  bool string(std::string& out);
  std::optional<std::vector<DiscoveredSkill>> skills();
  // Only white space is left.
  bool at_end() const;

 private:
  bool u64(std::uint64_t& out);
  bool skill(DiscoveredSkill& out);

  std::string_view text_;
};

}  // namespace corvantis
