/*
 * Tests the bounded HTTP GET: the host allow-list, the 8 MiB size cap, error reporting, the
 * 300-second response cache and redirect handling. The fixture replaces the client's clock with
 * base_ plus a whole-second counter the test can advance, and puts an empty clock back on
 * tear-down. get() builds a client and reports a construction failure as an Error; otherwise it
 * waits for bounded_get's callback. Every request lands on one loopback HTTPS server, whichever
 * allowed host it names, and the server records each host and target.
 */
#include "skills/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "skills/http_testing.h"
#include "support/await_outcome.h"
#include "support/loopback_https.h"

namespace corvantis {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttps;

// Exact error text for a URL whose host is not allowed, whether it is the first URL or a redirect
// target.
const std::string kRefused = "host não permitido";
// Error for a body over 8 MiB, i.e. more than 8,388,608 bytes. It is given both for an announced
// length and for a streamed body.
const std::string kTooLarge = "download excede o limite de 8 MB";

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake time moves only when a test assigns elapsed_, so cache ages are exact whole
    // seconds. elapsed_ is atomic, so the assignments and the clock's reads need no lock.
    http_testing::set_clock([this] { return base_ + std::chrono::seconds(elapsed_.load()); });
  }
  // Passes an empty clock so the fake one set in SetUp does not outlive the fixture.
  void TearDown() override { http_testing::set_clock({}); }

  Result<std::string> get(std::string_view url) {
    auto client = http_client();
    // A client that cannot be built becomes an Error with the same text, so callers always get one
    // Result type.
    if (!client) return Error{client.error()};
    return testing::await_outcome<std::string>([&](Then<std::string> done) { bounded_get(*client, url, done); });
  }

  LoopbackHttps https_;
  const std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
  std::atomic<long> elapsed_{0};
};

// Only the host is compared with the list. Port, userinfo, path, query and scheme do not matter,
// so ftp and custom schemes naming a listed host pass here. A listed name that is only part of
// another host's name, or sits in a path or query, does not pass, and neither does a bare parent
// such as github.com. Text with no host is refused, and so is an @ that makes the real host
// another one.
TEST(AllowedUrl, LooksOnlyAtTheHost) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://skills.sh/api/search?q=x", true},
      {"https://www.skills.sh/", true},
      {"https://api.github.com/repos/a/b", true},
      {"https://raw.githubusercontent.com/a/b/main/SKILL.md", true},
      {"http://skills.sh:8080/x", true},
      {"https://user:pw@api.github.com/", true},
      {"https://example.com/", false},
      {"https://skills.sh.example.com/", false},
      {"https://example.com/?u=https://skills.sh/", false},
      {"https://github.com/a/b", false},
      {"https://raw.githubusercontent.com/o/r/main/my notes.md", true},
      {"https://skills.sh\\@example.com/", false},
      {"https://skills.sh@example.com/", false},
      {"not a url", false},
      {"", false},
      {"file:///etc/passwd", false},
      {"ftp://skills.sh/x", true},
      {"custom-scheme://raw.githubusercontent.com/x", true},
      {"custom-scheme://example.com/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(allowed_url(c.url), c.allowed) << c.url;
}

TEST_F(HttpClientTest, RefusesAHostOffTheListWithoutARequest) {
  https_.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  ASSERT_TRUE(get("https://skills.sh/x").ok());
  const auto before = https_.request_count();
  // After an allowed fetch sets a baseline, a host off the list, a literal IP and a URL without a
  // scheme are refused before any connection, so the count does not move.
  for (const char* url : {"https://example.com/x", "https://127.0.0.1/x", "skills.sh/x"}) {
    auto body = get(url);
    ASSERT_FALSE(body.ok()) << url;
    EXPECT_EQ(body.error(), kRefused);
  }
  EXPECT_EQ(https_.request_count(), before);
}

TEST_F(HttpClientTest, SendsTheUserAgentAndReturnsTheBody) {
  std::string agent;
  // agent is captured by reference and read only after get() has returned the body.
  https_.server().Get("/ua", [&](const httplib::Request& req, httplib::Response& res) {
    agent = req.get_header_value("User-Agent");
    res.set_content("hello", "text/plain");
  });
  auto body = get("https://api.github.com/ua");
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "hello");
  EXPECT_EQ(agent, "corvantis/0.1 (local skill manager)");
}

// 8,388,608 bytes pass and one byte more fails. Both are checked with the length sent up front and
// with a chunked body, where the cap can only be enforced by counting while reading.
TEST_F(HttpClientTest, AcceptsExactlyTheCapAndRefusesOneByteMore) {
  https_.server().Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'a'), "application/octet-stream");
  });
  https_.server().Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // Sends 64 KiB chunks and ends the stream when offset reaches total. For 8,388,609 bytes that
    // is 128 full chunks and then a final 1-byte chunk.
    const std::size_t total = std::stoul(req.matches[1]);
    res.set_chunked_content_provider("application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
      const std::string chunk(std::min<std::size_t>(65536, total - offset), 'b');
      if (!sink.write(chunk.data(), chunk.size())) return false;
      if (offset + chunk.size() == total) sink.done();
      return true;
    });
  });
  for (const char* kind : {"size", "chunked"}) {
    const std::string prefix = std::string("https://raw.githubusercontent.com/") + kind + "/";
    auto exact = get(prefix + "8388608");
    ASSERT_TRUE(exact.ok()) << kind << ": " << exact.error();
    EXPECT_EQ(exact->size(), 8'388'608u);
    auto over = get(prefix + "8388609");
    ASSERT_FALSE(over.ok()) << kind;
    EXPECT_EQ(over.error(), kTooLarge);
  }
}

TEST_F(HttpClientTest, RefusesAnAnnouncedLengthOverTheCapBeforeReadingTheBody) {
  // The server announces 8 MiB + 1 and then sends nothing: only a refusal
  // taken from the head can answer before the 30 s time-out.
  // Shared with the server's thread, which may call the provider after the test body returned.
  auto release = std::make_shared<std::atomic<bool>>(false);
  https_.server().Get("/big", [release](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(8'388'609, "application/octet-stream",
                             [release](size_t, size_t, httplib::DataSink& sink) {
                               while (!*release && sink.is_writable()) std::this_thread::sleep_for(5ms);
                               return false;
                             });
  });
  const auto started = std::chrono::steady_clock::now();
  auto body = get("https://skills.sh/big");
  *release = true;
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), kTooLarge);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST_F(HttpClientTest, ReportsAnErrorStatusAsAFailedDownload) {
  // A 404 counts as a failed download even with a body, and its number appears in the message.
  https_.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  auto body = get("https://api.github.com/gone");
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(body.error().starts_with("download falhou: ")) << body.error();
  EXPECT_NE(body.error().find("404"), std::string::npos) << body.error();
}

// An entry is served from the cache while it is under 300 s old on the fake clock. At 299 the
// served count stays 1, and at 300 a new request is made and stored.
TEST_F(HttpClientTest, AnswersFromTheCacheFor299SecondsAndFetchesAgainAt300) {
  int served = 0;
  https_.server().Get("/count", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("body " + std::to_string(++served), "text/plain");
  });
  const std::string url = "https://skills.sh/count";
  EXPECT_EQ(*get(url), "body 1");
  elapsed_ = 299;
  EXPECT_EQ(*get(url), "body 1");
  EXPECT_EQ(served, 1);
  elapsed_ = 300;
  EXPECT_EQ(*get(url), "body 2");
  EXPECT_EQ(served, 2);
  elapsed_ = 599;  // the new entry counts from its own store
  EXPECT_EQ(*get(url), "body 2");
  EXPECT_EQ(served, 2);
}

// At 300 s the stale entry is not returned as a fallback; the 500 is reported. The failure is not
// returned again later either: once the server recovers, get gives good.
TEST_F(HttpClientTest, AFailedRefetchOfAStaleEntryReturnsTheFailure) {
  bool failing = false;
  https_.server().Get("/flaky", [&](const httplib::Request&, httplib::Response& res) {
    if (failing) res.status = 500;
    res.set_content(failing ? "broken" : "good", "text/plain");
  });
  const std::string url = "https://skills.sh/flaky";
  ASSERT_EQ(*get(url), "good");
  failing = true;
  elapsed_ = 300;
  auto body = get(url);
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(body.error().starts_with("download falhou: ")) << body.error();
  failing = false;
  EXPECT_EQ(*get(url), "good");
}

// %2f and %2F reach the same route but are two different keys. Only the third call, which repeats
// the first text, hits the cache, so two requests are made.
TEST_F(HttpClientTest, KeysTheCacheByTheUrlTextAsWritten) {
  https_.server().Get(R"(/k/(.*))", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("k", "text/plain");
  });
  ASSERT_TRUE(get("https://skills.sh/k/a%2fb").ok());
  ASSERT_TRUE(get("https://skills.sh/k/a%2Fb").ok());
  ASSERT_TRUE(get("https://skills.sh/k/a%2fb").ok());
  EXPECT_EQ(https_.request_count(), 2u);
}

// An absolute redirect goes to another allowed host, then a relative one is resolved against that
// host, making three requests. The repeat get is answered from the cache under the starting URL,
// so the count stays at 3.
TEST_F(HttpClientTest, FollowsRedirectsWithinTheListAndCachesUnderTheFirstUrl) {
  https_.server().Get("/start", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("https://raw.githubusercontent.com/middle", 301);
  });
  https_.server().Get("/middle", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/end", 307);  // relative to the host it came from
  });
  https_.server().Get("/end", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("arrived", "text/plain");
  });
  EXPECT_EQ(*get("https://skills.sh/start"), "arrived");
  const auto log = https_.requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].host, "skills.sh");
  EXPECT_EQ(log[1].host, "raw.githubusercontent.com");
  EXPECT_EQ(log[2].host, "raw.githubusercontent.com");
  EXPECT_EQ(log[2].target, "/end");
  EXPECT_EQ(*get("https://skills.sh/start"), "arrived");
  EXPECT_EQ(https_.request_count(), 3u);
}

// A redirect to a host off the list, or to ftp on a listed host, gets the host-refusal text and is
// not followed.
TEST_F(HttpClientTest, RefusesARedirectOffTheListOrToAnotherScheme) {
  https_.server().Get("/away", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("https://example.com/steal", 302);
  });
  https_.server().Get("/ftp", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("ftp://skills.sh/file", 302);
  });
  for (const char* url : {"https://skills.sh/away", "https://skills.sh/ftp"}) {
    auto body = get(url);
    ASSERT_FALSE(body.ok()) << url;
    EXPECT_EQ(body.error(), kRefused);
  }
  EXPECT_EQ(https_.request_count(), 2u);  // the two first hops, nothing after them
  https_.server().Get("/fine", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("x", "text/plain");
  });
  ASSERT_TRUE(get("https://skills.sh/fine").ok());
  EXPECT_FALSE(get("https://skills.sh/away").ok()) << "a refused redirect is not cached";
}

// Each hop redirects to the next until at equals last. /hop/0/10 takes ten redirects and succeeds.
// /hop/0/11 takes eleven and fails as a download failure, not as a host refusal.
TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven) {
  https_.server().Get(R"(/hop/(\d+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int at = std::stoi(req.matches[1]);
    const int last = std::stoi(req.matches[2]);
    if (at == last) {
      res.set_content("done", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(at + 1) + "/" + std::to_string(last), 302);
    }
  });
  auto ten = get("https://api.github.com/hop/0/10");
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_EQ(*ten, "done");
  auto eleven = get("https://api.github.com/hop/0/11");
  ASSERT_FALSE(eleven.ok());
  EXPECT_TRUE(eleven.error().starts_with("download falhou: ")) << eleven.error();
}

// allowed_url accepts these URLs, yet the client speaks only http and https. Other schemes
// therefore fail as download failures before any request is made.
TEST_F(HttpClientTest, SpeaksNothingButHttpAndHttpsToAnAllowedHost) {
  for (const char* url : {"ftp://skills.sh/x", "custom-scheme://skills.sh/x"}) {
    auto body = get(url);
    ASSERT_FALSE(body.ok()) << url;
    EXPECT_TRUE(body.error().starts_with("download falhou: ")) << body.error();
  }
  EXPECT_EQ(https_.request_count(), 0u);
}

TEST_F(HttpClientTest, ReportsAConnectionFailureAsAFailedDownload) {
  // With the server stopped the connection fails, and that is reported with the same prefix as an
  // error status.
  https_.server().stop();
  auto body = get("https://skills.sh/anything");
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(body.error().starts_with("download falhou: ")) << body.error();
}

}  // namespace
}  // namespace corvantis
