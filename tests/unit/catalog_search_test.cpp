/*
 * Tests the catalog search against a local HTTPS loopback server whose one search route answers
 * with a body and status that the test sets. The fixture's serve() swaps that canned answer under
 * a mutex and empties the HTTP cache, so the next search() reaches the server. search() turns the
 * callback-based search_skills into a Result the test can read directly. The cases cover how the
 * query is trimmed and percent-encoded, that blank queries send nothing, that hits are capped at
 * sixty, how odd JSON shapes and install counts are read, how bad bodies and failed downloads are
 * reported, and the key order of the JSON writer.
 */
#include "skills/catalog_search.h"

#include <gtest/gtest.h>

#include <string>

#include "support/await_outcome.h"
#include "support/loopback_https.h"

namespace corvantis {
namespace {

using testing::LoopbackHttps;

class CatalogSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the only route. The handler runs on the server's thread, so it reads body_ and
    // status_ under the same mutex that serve() writes them with.
    https_.server().Get("/api/search", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.status = status_;
      res.set_content(body_, "application/json");
    });
  }

  // Every search from now on is answered with `body`; the cache is emptied
  // so the next search asks again.
  void serve(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
    http_testing::clear_cache();
  }

  Result<std::vector<CatalogSkill>> search(std::string_view query) {
    // Passes default options as {} and hands back whatever Result the completion callback
    // receives.
    return testing::await_outcome<std::vector<CatalogSkill>>(
        [&](Then<std::vector<CatalogSkill>> done) { search_skills(query, {}, done); });
  }

  // Records every request it receives: requests() gives the host and target of each, and
  // request_count() gives their number.
  LoopbackHttps https_;
  // Guards body_ and status_, which the test thread writes and the server thread reads.
  std::mutex mutex_;
  std::string body_;
  int status_ = 200;
};

// Leading and trailing white space is trimmed, Unicode spaces included (the ideographic and
// no-break spaces in the last case). Unreserved characters - _ . ~ stay literal, and a space
// becomes %20, not +. Each byte of a UTF-8 letter is encoded on its own, so é becomes %C3%A9. The
// request is addressed to the catalog host even though it lands on the loopback server.
TEST_F(CatalogSearchTest, SendsTheTrimmedQueryPercentEncoded) {
  serve(R"({"skills":[]})");
  const struct {
    const char* query;
    const char* target;
  } cases[] = {
      {"  pdf tools \t", "/api/search?q=pdf%20tools"},
      {"café", "/api/search?q=caf%C3%A9"},
      {"a&b=c#d", "/api/search?q=a%26b%3Dc%23d"},
      {"x-y_z.~", "/api/search?q=x-y_z.~"},
      {"a+b/c?", "/api/search?q=a%2Bb%2Fc%3F"},
      {"\u3000日本\u00a0", "/api/search?q=%E6%97%A5%E6%9C%AC"},
  };
  for (const auto& c : cases) {
    auto hits = search(c.query);
    ASSERT_TRUE(hits.ok()) << c.query << ": " << hits.error();
    // Every query differs, so each search misses the cache and adds one request; log.back() is the
    // one this case sent.
    const auto log = https_.requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().host, "skills.sh");
    EXPECT_EQ(log.back().target, c.target) << c.query;
  }
  // search_url applies the same encoding with the real scheme and host, so it can be checked
  // without any request.
  EXPECT_EQ(search_url("pdf tools"), "https://skills.sh/api/search?q=pdf%20tools");
}

TEST_F(CatalogSearchTest, ABlankQueryGivesNoHitsWithoutARequest) {
  // The served body holds a hit, so an empty result can only come from the query being treated as
  // blank; a request count of zero confirms that nothing was sent.
  serve(R"({"skills":[{"id":"a/b/c"}]})");
  for (const char* query : {"", "   \t ", "\u2003\n"}) {
    auto hits = search(query);
    ASSERT_TRUE(hits.ok());
    EXPECT_TRUE(hits->empty());
  }
  EXPECT_EQ(https_.request_count(), 0u);
}

// Seventy-five hits are served, each with installs equal to its index. Keeping the first sixty in
// server order means indexes 0 to 59, so front() has installs 0 and back() is s59.
TEST_F(CatalogSearchTest, KeepsTheFirstSixtyHitsInOrder) {
  nlohmann::json skills = nlohmann::json::array();
  for (int i = 0; i < 75; ++i) {
    skills.push_back({{"id", "o/r/s" + std::to_string(i)}, {"name", "n"}, {"installs", i}, {"source", "o/r"}});
  }
  serve(nlohmann::json{{"skills", skills}, {"count", 75}}.dump());
  auto hits = search("many");
  ASSERT_TRUE(hits.ok()) << hits.error();
  ASSERT_EQ(hits->size(), 60u);
  EXPECT_EQ(hits->front(), (CatalogSkill{"o/r/s0", "n", 0, "o/r"}));
  EXPECT_EQ(hits->back().id, "o/r/s59");
}

// A body that parses as JSON but has no skills array gives an empty list, not an error. A
// non-object element, or a field of the wrong type, falls back to default values, and unknown keys
// are ignored. For example, [7, {}, "x", null] gives four empty records.
TEST_F(CatalogSearchTest, UnexpectedShapesGiveNoHitsOrDefaultRecords) {
  const struct {
    const char* body;
    std::vector<CatalogSkill> hits;
  } cases[] = {
      {"[]", {}},
      {"{}", {}},
      {R"({"skills":"many"})", {}},
      {R"({"skills":null})", {}},
      {"42", {}},
      {R"({"skills":[7, {}, "x", null]})", {{}, {}, {}, {}}},
      {R"({"skills":[{"id":1,"name":["n"],"installs":null,"source":{"a":1},"extra":true}]})", {{}}},
      {R"({"skills":[{"id":"o/r/pdf","name":"PDF","installs":12,"source":"o/r"}]})", {{"o/r/pdf", "PDF", 12, "o/r"}}},
  };
  for (const auto& c : cases) {
    serve(c.body);
    auto hits = search("q");
    ASSERT_TRUE(hits.ok()) << c.body << ": " << hits.error();
    EXPECT_EQ(*hits, c.hits) << c.body;
  }
}

// Both ends of the int64 range are kept. One past INT64_MAX, the unsigned maximum, larger numbers,
// fractions, exponents, 100.0, strings and booleans all read as 0, and the search still succeeds.
TEST_F(CatalogSearchTest, TakesOnlyIntegersWithinTheSignedRangeAsInstalls) {
  const struct {
    const char* installs;
    std::int64_t expected;
  } cases[] = {
      {"-3", -3},
      {"0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},
      {"18446744073709551615", 0},
      {"123456789012345678901234567890", 0},
      {"12.5", 0},
      {"1e3", 0},
      {"100.0", 0},
      {R"("100")", 0},
      {"true", 0},
  };
  for (const auto& c : cases) {
    // Builds one record that holds only installs, e.g. {"skills":[{"installs":-3}]}.
    serve(std::string(R"({"skills":[{"installs":)") + c.installs + "}]}");
    auto hits = search("q");
    ASSERT_TRUE(hits.ok()) << c.installs << ": " << hits.error();
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ(hits->front().installs, c.expected) << c.installs;
  }
}

TEST_F(CatalogSearchTest, RefusesABodyThatIsNotJson) {
  // HTML, empty text, truncated JSON and a string holding the byte 0xFF, which is never valid
  // UTF-8, all fail to parse.
  for (const char* body : {"<html>busy</html>", "", R"({"skills":[)", "{\"a\":\"\xff\"}"}) {
    serve(body);
    auto hits = search("q");
    ASSERT_FALSE(hits.ok()) << body;
    EXPECT_TRUE(hits.error().starts_with("resposta inválida: ")) << hits.error();
  }
}

TEST_F(CatalogSearchTest, PassesDownloadFailuresOnUnchanged) {
  // A 503 error status comes back with the HTTP layer's "download falhou: " prefix. Search passes
  // it on rather than parsing the body, which would have given "resposta inválida: " instead.
  serve("busy", 503);
  auto hits = search("q");
  ASSERT_FALSE(hits.ok());
  EXPECT_TRUE(hits.error().starts_with("download falhou: ")) << hits.error();
}

TEST(CatalogSkillJson, WritesTheFourKeysInFieldOrder) {
  // Keys are written as id, name, installs, source in that order. A default record gives empty
  // strings and 0, and negative installs are written as they are. The implicit conversion to
  // ordered_json gives the same text.
  EXPECT_EQ(catalog_skills_to_json({{"o/r/s", "S", -1, "o/r"}, {}}).dump(),
            R"([{"id":"o/r/s","name":"S","installs":-1,"source":"o/r"},{"id":"","name":"","installs":0,"source":""}])");
  const nlohmann::ordered_json implicit = std::vector<CatalogSkill>{{"o/r/s", "S", 3, "o/r"}};
  EXPECT_EQ(implicit.dump(), R"([{"id":"o/r/s","name":"S","installs":3,"source":"o/r"}])");
}

}  // namespace
}  // namespace corvantis
