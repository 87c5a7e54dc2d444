#include "skills/json_codec.h"

#include <gtest/gtest.h>

namespace corvantis {
namespace {

TEST(ParseJsonStrict, AcceptsOneValueSurroundedByWhiteSpace) {
  auto parsed = parse_json_strict(" \n[1, {\"a\": \"b\"}]\t\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ((*parsed)[1]["a"], "b");
}

TEST(ParseJsonStrict, RefusesDuplicatedKeysTrailingTextAndByteOrderMarks) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {R"({"a": 1, "a": 1})", "duplicate key"},
      {R"([{"x": {"a": 1, "b": 2, "a": 3}}])", "nested duplicate key"},
      {"[] x", "trailing text"},
      {"[] []", "second value"},
      {"\xEF\xBB\xBF[]", "byte-order mark"},
      {"", "empty text"},
      {"[\"\xFF\"]", "string not valid UTF-8"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_json_strict(c.text).ok()) << c.why;
  EXPECT_EQ(parse_json_strict(R"({"a": 1, "a": 1})").error(), "duplicate field `a`");
}

TEST(ParseJsonStrict, AllowsTheSameKeyInSiblingObjects) {
  EXPECT_TRUE(parse_json_strict(R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])").ok());
}

TEST(DumpJson, WritesCompactAndTwoSpacePrettyTextWithUtf8) {
  nlohmann::ordered_json value = {{"z", "\xC3\xA9"}, {"a", nullptr}};
  EXPECT_EQ(dump_compact(value).value(), "{\"z\":\"\xC3\xA9\",\"a\":null}");
  EXPECT_EQ(dump_pretty(value).value(), "{\n  \"z\": \"\xC3\xA9\",\n  \"a\": null\n}");
  EXPECT_FALSE(dump_compact(nlohmann::ordered_json("\xFF")).ok());
}

TEST(DecodeHelpers, NameTheFoundAndExpectedTypes) {
  nlohmann::json object = {{"n", -1}, {"s", 1}};
  EXPECT_EQ(string_field(object, "s").error(), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(string_field(object, "x").error(), "missing field `x`");
  EXPECT_FALSE(u64_field(object, "n").ok());
  EXPECT_EQ(u64_field(object, "s").value(), 1u);
}

}  // namespace
}  // namespace corvantis
