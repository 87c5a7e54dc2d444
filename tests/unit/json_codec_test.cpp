/*
 * Checks the JSON helpers. parse_json_strict takes exactly one value and refuses duplicate keys,
 * trailing text, a byte-order mark and invalid UTF-8. parse_json_isolating, at a given depth,
 * turns a faulty member into a marked value whose reason unreadable_reason returns, keeping its
 * siblings intact; faults above that depth still fail the whole parse. dump_compact and
 * dump_pretty write raw UTF-8, and the field helpers word their errors in one fixed style.
 */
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
  // Most cases only need to fail; the duplicate-key message is the one pinned exactly, naming the
  // repeated key.
  for (const auto& c : cases) EXPECT_FALSE(parse_json_strict(c.text).ok()) << c.why;
  EXPECT_EQ(parse_json_strict(R"({"a": 1, "a": 1})").error(), "duplicate field `a`");
}

TEST(ParseJsonStrict, AllowsTheSameKeyInSiblingObjects) {
  // Duplicates are tracked per object, so one key may repeat across sibling or nested objects.
  EXPECT_TRUE(parse_json_strict(R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])").ok());
}

// Depth 1 here: each member of the top object stands alone.
TEST(ParseJsonIsolating, ReadsAMemberWithAFaultAsItsReasonAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* reason;  // of member "bad"
  } cases[] = {
      {R"({"bad": [{"k": 1, "k": 2}], "ok": 1})", "duplicate field `k`"},
      {R"({"bad": 1, "bad": 2, "ok": 1})", "duplicate field `bad`"},
      {R"({"bad": "a\ud800", "ok": 1})", "lone surrogate `\\ud800` in a string"},
      {R"({"bad": {"x": "\udfff\ud800"}, "ok": 1})", "lone surrogate `\\udfff` in a string"},
      {R"({"bad": ["\ud800\n"], "ok": 1})", "lone surrogate `\\ud800` in a string"},
      {"{\"bad\": \"\xED\xA0\x80\", \"ok\": 1}", "invalid UTF-8 in a string"},
      {R"({"bad": -1e400, "ok": 1})", "number out of range `-1e400`"},
      {R"({"bad": [1, 2e308], "ok": 1})", "number out of range `2e308`"},
  };
  for (const auto& c : cases) {
    // Each case's fault sits inside "bad": a duplicate, a lone surrogate, bytes that are not
    // UTF-8, or a number beyond double range, with the offending text quoted. "ok" must still read
    // as 1.
    auto parsed = parse_json_isolating(c.text, 1);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(unreadable_reason((*parsed)["bad"]), c.reason) << c.text;
    EXPECT_EQ((*parsed)["ok"], 1) << c.text;
  }
}

TEST(ParseJsonIsolating, ReadsSoundTextAsTheStrictReaderDoes) {
  const char* text =
      R"({"a": ["\ud83d\ude00\\ud800", 1e308, -0.5, true, null], "b": {"a": 1}, "\u00e9": "\""})";
  auto parsed = parse_json_isolating(text, 1);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // On sound text the isolating reader must equal the strict one. An escaped backslash before
  // "ud800" is plain text rather than a surrogate, the surrogate pair becomes one four-byte UTF-8
  // sequence, and 1e308 is still in range.
  EXPECT_EQ(*parsed, parse_json_strict(text).value());
  EXPECT_EQ((*parsed)["a"][0], "\xF0\x9F\x98\x80\\ud800");
  EXPECT_FALSE(unreadable_reason((*parsed)["a"]));
}

TEST(ParseJsonIsolating, AboveTheDepthMendsStringsAndFailsOnOtherFaults) {
  // A lone surrogate in a key at the top object is mended rather than isolated, and the member is
  // stored under the mended key with the reason. At depth 2 a top-level array string is mended the
  // same way. Any other fault above the depth fails the whole parse.
  auto parsed = parse_json_isolating(R"({"k\ud800": "v\udc00"})", 1);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(unreadable_reason((*parsed)["k\xEF\xBF\xBD"]), "lone surrogate `\\ud800` in a string");
  EXPECT_EQ(parse_json_isolating(R"(["\ud800"])", 2).value(), nlohmann::json::array({"\xEF\xBF\xBD"}));
  for (const char* text : {R"({"a": 1, "a": 2})", "[1e400]", "[1, 2] x", "\xEF\xBB\xBF[]", R"(["\ud800])"}) {
    EXPECT_FALSE(parse_json_isolating(text, 2).ok()) << text;
  }
}

TEST(DumpJson, WritesCompactAndTwoSpacePrettyTextWithUtf8) {
  nlohmann::ordered_json value = {{"z", "\xC3\xA9"}, {"a", nullptr}};
  // ordered_json keeps insertion order, so "z" precedes "a". Non-ASCII text is written raw, and a
  // string that is not UTF-8 makes the dump return an error.
  EXPECT_EQ(dump_compact(value).value(), "{\"z\":\"\xC3\xA9\",\"a\":null}");
  EXPECT_EQ(dump_pretty(value).value(), "{\n  \"z\": \"\xC3\xA9\",\n  \"a\": null\n}");
  EXPECT_FALSE(dump_compact(nlohmann::ordered_json("\xFF")).ok());
}

TEST(DecodeHelpers, NameTheFoundAndExpectedTypes) {
  nlohmann::json object = {{"n", -1}, {"s", 1}};
  // A wrong type names both the found value and the expected type. u64_field refuses -1 but reads
  // 1.
  EXPECT_EQ(string_field(object, "s").error(), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(string_field(object, "x").error(), "missing field `x`");
  EXPECT_FALSE(u64_field(object, "n").ok());
  EXPECT_EQ(u64_field(object, "s").value(), 1u);
}

}  // namespace
}  // namespace corvantis
