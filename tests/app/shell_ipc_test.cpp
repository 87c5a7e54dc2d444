// Routing of the page's calls: commands go to the handler, unknown names and
// refused services get their exact texts, the grants hold for window "main"
// only, the opener stays inside its scope, and navigation leaves the page only
// through the opener.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/grants.h"
#include "shell/ipc.h"
#include "shell/navigation.h"
#include "skills/json_codec.h"
#include "support/fake_app.h"
#include "support/reply_json.h"
#include "support/temp_home.h"

namespace corvantis::shell {
namespace {

using nlohmann::json;

// The reply callback fills at most one of the two fields. call returns right after route, so only
// a reply given during route is seen, and both fields stay empty otherwise.
struct Outcome {
  std::optional<json> value;
  std::optional<std::string> error;
};

class Router : public ::testing::Test {
 protected:
  // The command handler accepts only "scan_skills", records its payload and answers an empty
  // array. Returning false for any other name leaves the router to answer "not found".
  Router() {
    host_.app = std::make_shared<corvantis::testing::FakeApp>(home_.path());
    std::vector<std::unique_ptr<Service>> services;
    services.push_back(make_app_service());
    services.push_back(make_event_service());
    services.push_back(make_opener_service());
    router_ = std::make_unique<IpcRouter>(
        host_,
        [this](std::string_view name, Payload payload, Reply reply) {
          if (name != "scan_skills") return false;
          received_.push_back(std::move(payload));
          reply(json::array());
          return true;
        },
        std::move(services));
  }

  // The defaults send an empty argument object from window "main", the one window the grants
  // cover.
  Outcome call(std::string_view name, json args = json::object(), std::string_view window = "main") {
    Outcome out;
    router_->route(window, {std::string(name), std::move(args)}, [&](corvantis::Result<ReplyValue> r) {
      if (r) out.value = corvantis::testing::reply_json(std::move(r).value());
      else out.error = r.error();
    });
    return out;
  }

  corvantis::testing::TempHome home_;
  WindowHost host_;
  std::vector<Payload> received_;
  std::unique_ptr<IpcRouter> router_;
};

TEST_F(Router, HandsCommandsToTheHandlerWithTheirBody) {
  EXPECT_EQ(call("scan_skills", {{"extra", 1}}).value, json::array());
  // A byte payload reaches the handler as bytes, next to the JSON one sent above.
  router_->route("main", {"scan_skills", std::vector<std::uint8_t>{1, 2}}, [](corvantis::Result<ReplyValue>) {});
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(std::get<json>(received_[0]), (json{{"extra", 1}}));
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(received_[1]), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(Router, RejectsAnUnknownCommandRepeatingTheNameAsSent) {
  // Names match exactly: letter case, a trailing space and the empty name all miss, and the error
  // repeats the name unchanged.
  for (std::string name : {"Scan_skills", "scan_skills ", "nope", ""}) {
    EXPECT_EQ(call(name).error, "Command " + name + " not found");
  }
}

TEST_F(Router, RefusesServiceCallsThatAreNotGranted) {
  // These cover ungranted operations, a bare prefix, a service named without an operation, and an
  // operation with an extra segment.
  for (std::string name : {"shell:window.set_title", "shell:window.set_size", "shell:dialog.ask",
                           "shell:dialog.confirm", "shell:webview.create", "shell:app.hide", "shell:",
                           "shell:opener", "shell:opener.open_url.extra"}) {
    EXPECT_EQ(call(name).error, "Command " + name + " not allowed by ACL");
  }
  // A granted operation is still refused from any window other than "main".
  EXPECT_EQ(call("shell:app.version", json::object(), "second").error,
            "Command shell:app.version not allowed by ACL");
}

TEST_F(Router, AnswersGrantedServices) {
  EXPECT_EQ(call("shell:app.version").value, json("0.1.14"));
  EXPECT_EQ(call("shell:app.identifier").value, json("com.corvantis.app"));
  const auto first = call("shell:event.listen", {{"event", "skills-changed"}}).value;
  const auto second = call("shell:event.listen", {{"event", "skills-changed"}}).value;
  ASSERT_TRUE(first && second);
  // Each listen call answers a fresh value, even for the same event.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(call("shell:event.listen").error, "missing or invalid `event`: a text is required");
}

TEST_F(Router, TheOpenerOpensNoURLOutsideItsScope) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "app://localhost/"}) {
    EXPECT_EQ(call("shell:opener.open_url", {{"url", url}}).error,
              "URL not allowed by the opener scope: " + std::string(url));
  }
  for (const char* url : {"https://example.com", "HTTP://example.com", "mailto:a@b.c", "tel:+5511"}) {
    EXPECT_TRUE(url_in_opener_scope(url)) << url;
  }
}

TEST_F(Router, TheOpenerOpensPathsOnlyInsideTheSkillRoots) {
  const auto outside = home_.write("notes/secret.txt", "x");
  const auto link = home_.path() / ".claude/skills/link";
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(outside.parent_path(), link);
  const auto inside = home_.write(".claude/skills/inside.txt", "x");
  // Refused paths include a file outside the roots, one reached through a symlink inside the roots
  // that points out, a relative path, a ".." escape, and an inside path with a NUL and a tail
  // appended.
  for (const auto& path : {outside, link / "secret.txt", std::filesystem::path("relative/SKILL.md"),
                           home_.path() / ".claude/skills/../../notes/secret.txt",
                           std::filesystem::path(inside.string() + std::string("\0/x", 3))}) {
    EXPECT_EQ(call("shell:opener.open_path", {{"path", path.string()}}).error, "Path not allowed: " + path.string());
  }
}

TEST_F(Router, RevealNeedsExistingPaths) {
  const auto missing = (home_.path() / "gone").string();
  EXPECT_EQ(call("shell:opener.reveal", {{"paths", {missing}}}).error, "path does not exist: " + missing);
  // The system would read only the existing head before the NUL.
  const auto nul = home_.write("here.txt", "x").string() + std::string("\0/gone", 6);
  // A single `path` is accepted as well as `paths`, which is why this reaches the existence check
  // rather than the missing-argument error.
  EXPECT_EQ(call("shell:opener.reveal", {{"path", nul}}).error, "path does not exist: " + nul);
  EXPECT_EQ(call("shell:opener.reveal").error, "missing `paths`: a list of texts is required");
}

TEST(ParseCall, ReadsTheBridgeMessages) {
  // "cmd" becomes the name and "args" the JSON payload. A missing "args" gives an empty object,
  // and "bytes" gives a byte payload.
  auto args = parse_call(R"({"cmd":"read_skill","args":{"path":"/a"}})");
  ASSERT_TRUE(args.ok());
  EXPECT_EQ(args->name, "read_skill");
  EXPECT_EQ(std::get<json>(args->payload), (json{{"path", "/a"}}));
  auto none = parse_call(R"({"cmd":"scan_skills"})");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(std::get<json>(none->payload), json::object());
  auto bytes = parse_call(R"({"cmd":"scan_skills","bytes":[0,255]})");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->payload), (std::vector<std::uint8_t>{0, 255}));
}

// An argument that cannot be read is left to the command that reads it (see
// the dispatcher's tests); a name with a lone surrogate is no command's name.
TEST(ParseCall, KeepsWhatTheTextCanGiveAroundAnArgumentItCannot) {
  // The lone surrogate in "path" survives as a value that reports why it cannot be read. The valid
  // pair in "name" decodes to its four UTF-8 bytes.
  auto call = parse_call(R"({"cmd":"read_skill","args":{"path":"\ud800","name":"a\ud83d\ude00"}})");
  ASSERT_TRUE(call.ok()) << call.error();
  const json& args = std::get<json>(call->payload);
  EXPECT_EQ(corvantis::unreadable_reason(args["path"]), "lone surrogate `\\ud800` in a string");
  EXPECT_EQ(args["name"], "a\xF0\x9F\x98\x80");
  auto named = parse_call(R"({"cmd":"read_\ud800skill"})");
  ASSERT_TRUE(named.ok()) << named.error();
  // In the name, the lone surrogate is replaced by other bytes, so the name matches no command.
  EXPECT_EQ(named->name, "read_\xEF\xBF\xBDskill");
}

TEST(ParseCall, RefusesMalformedMessages) {
  // Refused: empty text, non-objects, a missing or non-text "cmd", bytes outside 0–255, non-array
  // bytes, truncated text, a duplicated "cmd" key, and a number too large to hold.
  for (const char* text :
       {"", "null", "[]", "{\"args\":{}}", "{\"cmd\":5}", "{\"cmd\":\"x\",\"bytes\":[256]}",
        "{\"cmd\":\"x\",\"bytes\":[-1]}", "{\"cmd\":\"x\",\"bytes\":\"ab\"}",
        "{\"cmd\":", "{\"cmd\":\"x\",\"cmd\":\"y\"}", "{\"cmd\":\"x\",\"bytes\":[1e400]}"}) {
    EXPECT_FALSE(parse_call(text).ok()) << text;
  }
}

// Only the exact host "localhost" loads, and never as a popup. http and https go to the opener,
// whether navigated or opened as popups. about:blank loads only in place. mailto is refused here
// even though the opener's scope accepts it.
TEST(Navigation, KeepsTheWebViewOnTheApplicationsOwnPage) {
  using enum NavigationVerdict;
  const auto nav = WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
  const auto popup = WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  struct Case {
    const char* uri;
    WebKitPolicyDecisionType type;
    NavigationVerdict verdict;
  } cases[] = {
      {"app://localhost/", nav, Load},
      {"app://localhost/skills/x", nav, Load},
      {"app://localhost/", popup, Refuse},
      {"app://localhostevil/", nav, Refuse},
      {"https://example.com/", nav, HandToOpener},
      {"HTTP://example.com/", nav, HandToOpener},
      {"https://example.com/", popup, HandToOpener},
      {"file:///etc/passwd", nav, Refuse},
      {"data:text/html,hi", nav, Refuse},
      {"javascript:1", nav, Refuse},
      {"about:blank", nav, Load},
      {"about:blank", popup, Refuse},
      {"mailto:a@b.c", nav, Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.uri, c.type), c.verdict) << c.uri;
}

}  // namespace
}  // namespace corvantis::shell
