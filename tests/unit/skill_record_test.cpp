/*
 * Pins the JSON form of two records. DiscoveredSkill is written as a compact object with nine keys
 * in field order. It is read back from an object in any key order or from a nine-element array.
 * CustomFolder lists accept objects and one- or two-element arrays, plus bare path strings only
 * when PlainPathEntries::Accepted is passed. Reading refuses missing keys, wrong types, negative
 * or fractional numbers, and a null content.
 */
#include "skills/skill_record.h"

#include <gtest/gtest.h>

#include "skills/json_codec.h"

namespace corvantis {
namespace {

// One record that exercises escaping: a name with multi-byte characters, a description with double
// quotes, two tools and an empty content. kSampleText is its exact serialised form.
DiscoveredSkill sample() {
  return {"/h/.agents/skills/p\xC3\xA9/SKILL.md", "p\xC3\xA9",   "d \"q\"", "1.0", {"Global", "Claude Code"},
          "/h/.claude/skills/p\xC3\xA9/SKILL.md", 1700000000123, 42,        ""};
}

constexpr const char* kSampleText =
    "{\"id\":\"/h/.agents/skills/p\xC3\xA9/SKILL.md\",\"name\":\"p\xC3\xA9\",\"description\":\"d \\\"q\\\"\","
    "\"version\":\"1.0\",\"tools\":[\"Global\",\"Claude "
    "Code\"],\"path\":\"/h/.claude/skills/p\xC3\xA9/SKILL.md\","
    "\"mtime_ms\":1700000000123,\"size_bytes\":42,\"content\":\"\"}";

TEST(DiscoveredSkillJson, IsCompactWithTheNineKeysInFieldOrder) {
  EXPECT_EQ(dump_compact(skill_to_json(sample())).value(), kSampleText);
}

// Both the order-preserving and the plain nlohmann json types convert implicitly, so a vector of
// records can be a command's result directly. The plain type is only checked by round trip, since
// it sorts its keys.
TEST(DiscoveredSkillJson, ConvertsImplicitlyForCommandResults) {
  nlohmann::ordered_json ordered = std::vector<DiscoveredSkill>{sample()};
  EXPECT_EQ(dump_compact(ordered).value(), std::string("[") + kSampleText + "]");
  nlohmann::json plain = sample();
  EXPECT_EQ(skill_from_json(plain).value(), sample());
}

TEST(DiscoveredSkillJson, ReadsBackWhatItWrites) {
  EXPECT_EQ(skill_from_json(parse_json_strict(kSampleText).value()).value(), sample());
}

// The unknown key extra is skipped. The array form is positional in field order, so here mtime_ms
// is 2 and size_bytes is 1.
TEST(DiscoveredSkillJson, ReadsAnyKeyOrderSkipsUnknownKeysAndTakesTheArrayForm) {
  auto reordered = R"({"content":"","size_bytes":1,"mtime_ms":2,"path":"p","tools":[],"extra":[1],
                       "version":"","description":"","name":"n","id":"i"})";
  auto skill = skill_from_json(parse_json_strict(reordered).value());
  ASSERT_TRUE(skill.ok()) << skill.error();
  EXPECT_EQ(skill->name, "n");
  EXPECT_EQ(skill->mtime_ms, 2u);
  auto array = skill_from_json(parse_json_strict(R"(["i","n","d","v",["T"],"p",2,1,""])").value());
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_EQ(array->tools, std::vector<std::string>{"T"});
  EXPECT_EQ(array->size_bytes, 1u);
}

// In order, these rows have no id, a numeric id, a non-string tool, a negative time, a fractional
// time and a null content. Then come arrays of eight and ten elements, and a bare string.
TEST(DiscoveredSkillJson, RefusesMissingKeysWrongTypesAndOtherArrayLengths) {
  const char* bad[] = {
      R"({"name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":2,"size_bytes":1,"content":""})",
      R"({"id":1,"name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":2,"size_bytes":1,"content":""})",
      R"({"id":"i","name":"n","description":"","version":"","tools":[1],"path":"p","mtime_ms":2,"size_bytes":1,"content":""})",
      R"({"id":"i","name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":-2,"size_bytes":1,"content":""})",
      R"({"id":"i","name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":2.5,"size_bytes":1,"content":""})",
      R"({"id":"i","name":"n","description":"","version":"","tools":[],"path":"p","mtime_ms":2,"size_bytes":1,"content":null})",
      R"(["i","n","d","v",[],"p",2,1])",
      R"(["i","n","d","v",[],"p",2,1,"",""])",
      R"("i")",
  };
  for (const char* text : bad) EXPECT_FALSE(skill_from_json(parse_json_strict(text).value()).ok()) << text;
}

// The default refuses the first bare string, with an error naming the value and the expected
// struct. A one-element array or a null second element means no name, and extra object keys are
// ignored.
TEST(CustomFolderJson, ReadsThePlainStringFormOnlyWhereAccepted) {
  auto value =
      parse_json_strict(
          R"(["/a", {"path": "/b", "name": "B", "x": 1}, {"path": "/c"}, ["/d", null], ["/e", "E"]])")
          .value();
  auto folders = folders_from_json(value, PlainPathEntries::Accepted);
  ASSERT_TRUE(folders.ok()) << folders.error();
  std::vector<CustomFolder> expected = {
      {"/a", std::nullopt}, {"/b", "B"}, {"/c", std::nullopt}, {"/d", std::nullopt}, {"/e", "E"}};
  EXPECT_EQ(*folders, expected);
  EXPECT_EQ(folders_from_json(value).error(), "invalid type: string \"/a\", expected struct CustomFolder");
}

// Refused here are an object without path, a number and a non-string name. So are empty and
// three-element arrays, a top-level object, and paths holding a NUL character, whether bare or
// inside an array.
TEST(CustomFolderJson, RefusesMalformedEntries) {
  const char* bad[] = {R"([{"name": "x"}])",
                       R"([3])",
                       R"([{"path": "/a", "name": 3}])",
                       R"([[]])",
                       R"([["/a", "b", "c"]])",
                       R"({"path": "/a"})",
                       R"(["/a\u0000/b"])",
                       R"([["/a\u0000"]])"};
  for (const char* text : bad) {
    EXPECT_FALSE(folders_from_json(parse_json_strict(text).value(), PlainPathEntries::Accepted).ok()) << text;
  }
}

// Output always uses the object form with path before name, writing null for no name rather than
// leaving the key out.
TEST(CustomFolderJson, WritesPathThenNameWithNullForNoName) {
  std::vector<CustomFolder> folders = {{"/a", std::nullopt}, {"/b", "B"}};
  EXPECT_EQ(dump_compact(folders_to_json(folders)).value(),
            R"([{"path":"/a","name":null},{"path":"/b","name":"B"}])");
}

}  // namespace
}  // namespace corvantis
