/*
 * Tests the text helpers that guard paths and file contents. lossy_utf8 and is_valid_utf8 agree on
 * what is ill-formed. unicode_lower and trim_white_space work on Unicode rather than ASCII alone.
 * last_component picks a path's final name, and read_utf8_file refuses anything that is not valid
 * UTF-8 in a readable file.
 */
#include "skills/text.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace corvantis {
namespace {

// Input counts as valid exactly when replacement leaves it unchanged. A truncated sequence counts
// as one subpart, while an encoded surrogate or an overlong form gives one replacement per byte:
// three and two here.
TEST(LossyUtf8, ReplacesEachIllFormedSubpartWithOneReplacementCharacter) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(UnicodeLower, UsesTheFullLocaleIndependentMapping) {
  EXPECT_EQ(unicode_lower("Alpha"), "alpha");
  EXPECT_EQ(unicode_lower("\xC3\x89tude"), "\xC3\xA9tude");  // Étude
  // Capital I with dot above maps to i plus a combining dot, whatever the locale.
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");
}

// Inner spaces stay; only leading and trailing runs go, and an all-space string becomes empty.
TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(" \t x y \r\n"), "x y");
  EXPECT_EQ(trim_white_space("\xC2\xA0"
                             "x"
                             "\xE3\x80\x80"),
            "x");  // no-break and ideographic space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

// A trailing separator or a final dot is skipped. A final .., a root or an empty path gives
// nothing rather than a guessed parent.
TEST(LastComponent, IgnoresTrailingSeparatorsAndGivesNothingForRootsAndParents) {
  struct Case {
    std::string path;
    std::optional<std::string> last;
  } cases[] = {
      {"/a/skills", "skills"}, {"/a/skills/", "skills"}, {"a/b/.", "b"},          {"SKILL.md", "SKILL.md"},
      {"/", std::nullopt},     {"", std::nullopt},       {"/a/..", std::nullopt},
  };
  for (const auto& c : cases) {
    auto last = last_component(c.path);
    EXPECT_EQ(last ? std::optional<std::string>(last->string()) : std::nullopt, c.last) << c.path;
  }
}

// Bad bytes fail with exactly kInvalidUtf8Text; a folder and a missing path fail as well.
TEST(ReadUtf8File, ReadsTextAndRefusesInvalidBytesAndFolders) {
  testing::TempHome home;
  EXPECT_EQ(read_utf8_file(home.write("ok.md", "h\xC3\xA9")).value(), "h\xC3\xA9");
  auto bad = read_utf8_file(home.write("bad.md", "a\xFF"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), kInvalidUtf8Text);
  EXPECT_FALSE(read_utf8_file(home.path()).ok());
  EXPECT_FALSE(read_utf8_file(home.path() / "missing").ok());
}

}  // namespace
}  // namespace corvantis
