/*
 * Checks the hand-written JSON text path for skill records against nlohmann's ordered_json.
 * append_json_string and append_skills_json_text must produce the same bytes as dump_compact, and
 * scan_cache_to_text must match the equivalent tree. WrittenJsonReader must read that exact text
 * back while declining every other spelling, which scan_cache_from_text then reads through the
 * general reader to the same records. tricky_texts supplies the strings that stress escaping.
 */
#include "skills/skill_json_text.h"

#include <gtest/gtest.h>

#include "skills/json_codec.h"
#include "skills/scan_cache.h"

namespace corvantis {
namespace {

// Every byte that JSON escapes, the two it escapes by name, DEL (which it
// does not), and characters of two, three and four bytes.
std::vector<std::string> tricky_texts() {
  std::vector<std::string> texts = {"", "plain", "q\"uote\\back/slash", "\x7F", "p\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"};
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  texts.push_back(controls);
  // Built with an explicit length, since the literal alone would stop at the NUL.
  texts.push_back(std::string("a\0b", 3));
  return texts;
}

std::string skills_text(const std::vector<DiscoveredSkill>& skills) {
  std::string out;
  EXPECT_TRUE(append_skills_json_text(out, skills).ok());
  return out;
}

std::vector<DiscoveredSkill> tricky_skills() {
  std::vector<DiscoveredSkill> skills;
  const auto texts = tricky_texts();
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    // Each text fills every string field, and the numeric fields get distinct values near zero and
    // near UINT64_MAX to cover the widest integers.
    skills.push_back({"/id/" + t, t, "d" + t, t + "v", {t, "Global"}, "/p/" + t, i * 1000003, UINT64_MAX - i, t});
  }
  // An all-empty record covers empty strings, an empty tool list and zero numbers.
  skills.push_back({"", "", "", "", {}, "", 0, 0, ""});
  return skills;
}

TEST(SkillJsonText, WritesWhatTheJsonTreeWritesByteForByte) {
  for (const auto& text : tricky_texts()) {
    std::string out;
    ASSERT_TRUE(append_json_string(out, text));
    EXPECT_EQ(out, dump_compact(nlohmann::ordered_json(text)).value());
  }
  const auto skills = tricky_skills();
  nlohmann::ordered_json tree = skills;
  EXPECT_EQ(skills_text(skills), dump_compact(tree).value());
  // The cache text is an object with fingerprint first, then skills; the fingerprint carries a bar
  // and a newline.
  nlohmann::ordered_json cache = {{"fingerprint", "a|b\n"}, {"skills", tree}};
  EXPECT_EQ(scan_cache_to_text({"a|b\n", skills}).value(), dump_compact(cache).value());
}

TEST(SkillJsonText, RefusesTextThatIsNotUtf8AsTheTreeDoes) {
  // 0xFF never occurs in valid UTF-8, so both writers must refuse it.
  const std::vector<DiscoveredSkill> bad = {{"i", "bad\xFF", "", "", {}, "p", 0, 0, ""}};
  std::string out;
  EXPECT_FALSE(append_skills_json_text(out, bad).ok());
  EXPECT_FALSE(dump_compact(nlohmann::ordered_json(bad)).ok());
}

TEST(SkillJsonText, ReadsItsOwnTextStraightIntoRecords) {
  const auto skills = tricky_skills();
  const std::string text = skills_text(skills);
  WrittenJsonReader reader(text);
  auto read = reader.skills();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, skills);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(scan_cache_from_text(scan_cache_to_text({"f", skills}).value())->skills, skills);
}

// Other ways of writing the same values are left to the general reader,
// which reads them to the same records.
TEST(SkillJsonText, LeavesEveryOtherFormToTheGeneralReader) {
  const std::string other_forms[] = {
      R"([{"id":"i","name":"n\u00e9","description":"","version":"","tools":["G"],"path":"p","mtime_ms":1,"size_bytes":2,"content":""}])",
      R"([{"id":"i","name":"né","description":"","version":"","tools":["G"],"path":"p","mtime_ms":1,"size_bytes":2,"content":"","x":0}])",
      R"([ {"id":"i","name":"né","description":"","version":"","tools":["G"],"path":"p","mtime_ms":1,"size_bytes":2,"content":""}])",
      R"([{"name":"né","id":"i","description":"","version":"","tools":["G"],"path":"p","mtime_ms":1,"size_bytes":2,"content":""}])",
      R"([{"id":"i","name":"n\u00E9","description":"","version":"","tools":["G"],"path":"p","mtime_ms":1,"size_bytes":2,"content":""}])",
  };
  const DiscoveredSkill expected{"i", "n\xC3\xA9", "", "", {"G"}, "p", 1, 2, ""};
  for (const auto& form : other_forms) {
    SCOPED_TRACE(form);
    // The fast reader declines each form (an escape, an extra key, leading whitespace, reordered
    // keys, an uppercase escape), leaving it to the general reader.
    EXPECT_FALSE(WrittenJsonReader(form).skills());
    auto cache = scan_cache_from_text(R"({"fingerprint":"f","skills":)" + form + "}");
    ASSERT_TRUE(cache.ok()) << cache.error();
    EXPECT_EQ(cache->skills, std::vector<DiscoveredSkill>{expected});
  }
  // A leading zero and a raw tab are invalid JSON, and 1.5 is not an integer, so both readers must
  // refuse them.
  for (const char* refused : {R"([{"id":"i","name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":01,"size_bytes":2,"content":""}])",
                              R"([{"id":"i","name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":1.5,"size_bytes":2,"content":""}])",
                              "[{\"id\":\"a\tb\"}]"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(WrittenJsonReader(refused).skills());
    EXPECT_FALSE(scan_cache_from_text(std::string(R"({"fingerprint":"f","skills":)") + refused + "}").ok());
  }
}

}  // namespace
}  // namespace corvantis
