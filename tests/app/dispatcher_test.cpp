// The command dispatcher: name matching, argument decoding and its texts,
// optional arguments, replies from the caller's thread and from the workers,
// and the JSON form of the records it answers with.
#include "lib/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lib/commands.h"
#include "shell/ipc.h"
#include "skills/scan_cache.h"
#include "skills/skill_record.h"
#include "support/fake_app.h"
#include "support/file_text.h"
#include "support/loopback_https.h"
#include "support/reply_json.h"
#include "support/temp_home.h"
#include "support/tree_snapshot.h"

namespace corvantis_lib {
namespace {

namespace fs = std::filesystem;
using corvantis::Result;
using corvantis::shell::ReplyValue;
using nlohmann::json;
using namespace std::chrono_literals;

// Long enough never to be reached unless a reply is lost.
constexpr auto kCatchAll = 30s;

// A raw byte body, sent where a test wants the call to carry bytes instead of JSON arguments.
// scan_skills must answer it as if it were `{}`, and every command with a required key must refuse
// it with the "bytes payload" text.
const Payload kBytes = std::vector<std::uint8_t>{0x7b, 0x7d};

// Each test gets a fresh temporary home, a fake app rooted in it, and a dispatcher over that app.
// Every call made through the helpers adds a reply counter, which TearDown checks.
struct DispatcherTest : ::testing::Test {
  // Declared before `app` because members are built in declaration order, and the app's
  // initializer already reads `home.path()`.
  corvantis::testing::TempHome home;
  std::shared_ptr<corvantis::testing::FakeApp> app =
      std::make_shared<corvantis::testing::FakeApp>(home.path());
  // Held by unique_ptr so TearDown can destroy the dispatcher, and so drain its tasks, before it
  // reads the reply counters.
  std::unique_ptr<Dispatcher> dispatcher = std::make_unique<Dispatcher>(app);
  // One counter per dispatched call, shared with that call's reply callback, because the callback
  // may run on a worker after the helper has returned.
  std::vector<std::shared_ptr<std::atomic<int>>> reply_counts;

  // Dispatches a command that must be handled and waits for its reply.
  // The reply exactly as the shell gets it, keys in the order they were written.
  Result<nlohmann::ordered_json> call_ordered(std::string_view name, Payload payload) {
    // The promise is shared with the callback rather than living on this frame. The dispatcher may
    // still call back after `call_ordered` has given up at `kCatchAll` and returned.
    auto replied = std::make_shared<std::promise<Result<nlohmann::ordered_json>>>();
    auto count = std::make_shared<std::atomic<int>>(0);
    reply_counts.push_back(count);
    auto reply = replied->get_future();
    const bool handled =
        dispatcher->dispatch(name, std::move(payload), [replied, count](Result<ReplyValue> result) {
          // Only the first reply fulfils the promise, since a second `set_value` would throw
          // `std::future_error`. Any later reply is only counted, and TearDown reports it as a
          // count above 1.
          if (count->fetch_add(1) != 0) return;
          // Kept as ordered JSON, so the keys stay in the order the shell received them.
          if (result) replied->set_value(corvantis::testing::reply_json(std::move(result).value()));
          else replied->set_value(corvantis::err(result.error()));
        });
    // An unhandled name returns at once. Its counter, already pushed, stays at 0, so TearDown
    // fails the test a second time.
    if (!handled) return corvantis::err("not handled: " + std::string(name));
    // A lost reply turns into an error after `kCatchAll` instead of hanging the test.
    if (reply.wait_for(kCatchAll) != std::future_status::ready) return corvantis::err("no reply");
    return reply.get();
  }
  // For tests that compare values rather than key order. The ordered reply is converted to plain
  // `json`, whose equality ignores key order.
  Result<json> call(std::string_view name, Payload payload) {
    auto reply = call_ordered(name, std::move(payload));
    if (!reply) return corvantis::err(reply.error());
    return json(std::move(reply).value());
  }
  // Parses a literal argument text. A malformed literal in a test makes `json::parse` throw rather
  // than reach the dispatcher.
  Result<json> call(std::string_view name, const char* args) { return call(name, json::parse(args)); }
  // The arguments are wrapped as a JSON payload, as opposed to the byte body `kBytes`.
  Result<json> call(std::string_view name, json args) { return call(name, Payload(std::move(args))); }

  // A counter of 0 means a call never got its reply, and 2 or more means it was answered twice.
  // Tests that dispatch directly push a counter already at 1, because they take the reply
  // themselves.
  void TearDown() override {
    dispatcher.reset();  // lets queued tasks finish, so a late second reply would be counted
    for (const auto& count : reply_counts) EXPECT_EQ(count->load(), 1);
  }
};

// One string for either outcome: the error text unchanged, or the resolved value dumped after
// "(resolved) ". A single EXPECT_EQ then checks the refusal text and also shows an unexpected
// success.
template <class Json>
std::string refusal(const Result<Json>& reply) {
  return reply.ok() ? "(resolved) " + reply.value().dump() : reply.error();
}
// The same for a reply still in its shell form, turned into JSON by `reply_json` before it is
// dumped.
std::string refusal(const Result<ReplyValue>& reply) {
  return reply.ok() ? "(resolved) " + corvantis::testing::reply_json(reply.value()).dump() : reply.error();
}

TEST_F(DispatcherTest, RefusesUndecodableArgumentsWithTheTextOfTheFirstBadKey) {
  struct Case {
    const char* command;
    const char* args;  // null: a raw byte body
    const char* text;
  };
  // When several keys are wrong, the text names the first one the command decodes. For example,
  // `{"destination": 1}` for move_skill reports the missing `source`, not the bad `destination`.
  // Only once `source` is valid does the integer `destination` get named.
  const Case cases[] = {
      {"read_skill", R"({"path": 5})",
       "invalid args `path` for command `read_skill`: invalid type: integer `5`, expected a string"},
      {"read_skill", R"({"path": null})",
       "invalid args `path` for command `read_skill`: invalid type: null, expected a string"},
      {"read_skill", R"(["/a/SKILL.md"])",
       "invalid args `path` for command `read_skill`: command read_skill missing required key path"},
      {"read_skill", nullptr,
       "invalid args `path` for command `read_skill`: command read_skill expected a value for key path but "
       "the "
       "IPC call used a bytes payload"},
      {"save_skill", "{}",
       "invalid args `path` for command `save_skill`: command save_skill missing required key path"},
      {"save_skill", R"({"path": "/nowhere/SKILL.md"})",
       "invalid args `content` for command `save_skill`: command save_skill missing required key content"},
      {"move_skill", R"({"destination": 1})",
       "invalid args `source` for command `move_skill`: command move_skill missing required key source"},
      {"move_skill", R"({"source": "/a/SKILL.md", "destination": 1})",
       "invalid args `destination` for command `move_skill`: invalid type: integer `1`, expected a string"},
      {"move_skill", R"({"source": "/a/SKILL.md", "destination": "Global", "duplicate": "yes"})",
       "invalid args `duplicate` for command `move_skill`: invalid type: string \"yes\", expected a boolean"},
      {"remove_skill", R"({"path": "/a/SKILL.md", "archive": 1})",
       "invalid args `archive` for command `remove_skill`: invalid type: integer `1`, expected a boolean"},
      {"remove_orphan", nullptr,
       "invalid args `path` for command `remove_orphan`: command remove_orphan expected a value for key path "
       "but "
       "the IPC call used a bytes payload"},
      {"list_skill_files", R"({"path": {}})",
       "invalid args `path` for command `list_skill_files`: invalid type: map, expected a string"},
      {"scan_skills_folder", R"({"name": "x"})",
       "invalid args `path` for command `scan_skills_folder`: command scan_skills_folder missing required "
       "key path"},
      {"scan_skills_folder", R"({"path": "/x", "name": ["x"]})",
       "invalid args `name` for command `scan_skills_folder`: invalid type: sequence, expected a string"},
      {"set_custom_folders", "{}",
       "invalid args `folders` for command `set_custom_folders`: command set_custom_folders missing required "
       "key "
       "folders"},
      {"set_custom_folders", R"({"folders": null})",
       "invalid args `folders` for command `set_custom_folders`: invalid type: null, expected a sequence"},
      {"set_custom_folders", R"({"folders": [{"path": "/a"}, {"name": "B"}]})",
       "invalid args `folders` for command `set_custom_folders`: missing field `path`"},
      {"set_custom_folders", R"({"folders": [["/a", "A", "extra"]]})",
       "invalid args `folders` for command `set_custom_folders`: invalid length 3, expected struct "
       "CustomFolder "
       "with 1 or 2 elements"},
      {"set_custom_folders", R"({"folders": ["/a"]})",
       "invalid args `folders` for command `set_custom_folders`: invalid type: string \"/a\", expected "
       "struct "
       "CustomFolder"},
      {"search_skills", "{}",
       "invalid args `query` for command `search_skills`: command search_skills missing required key query"},
      {"search_skills", nullptr,
       "invalid args `query` for command `search_skills`: command search_skills expected a value for key "
       "query but "
       "the IPC call used a bytes payload"},
      {"fetch_skill_md", R"({"id": 7})",
       "invalid args `id` for command `fetch_skill_md`: invalid type: integer `7`, expected a string"},
      {"install_skill", R"({"dest": "Global", "name": "x"})",
       "invalid args `content` for command `install_skill`: command install_skill missing required key "
       "content"},
      {"install_skill", R"({"dest": "Global", "name": "x", "content": "", "files": {}})",
       "invalid args `files` for command `install_skill`: invalid type: map, expected a sequence"},
      {"install_skill", R"({"dest": "Global", "name": "x", "content": "", "files": [["a.md", "A"], 1]})",
       "invalid args `files` for command `install_skill`: invalid type: integer `1`, expected struct "
       "SkillAsset"},
      {"install_skill", R"({"dest": "Global", "name": "x", "content": "", "files": [{"path": "a.md"}]})",
       "invalid args `files` for command `install_skill`: missing field `content`"},
      {"install_skill", R"({"dest": "Global", "name": "x", "content": "", "files": [["a.md"]]})",
       "invalid args `files` for command `install_skill`: invalid length 1, expected struct SkillAsset with "
       "2 "
       "elements"},
      {"install_skill", nullptr,
       "invalid args `dest` for command `install_skill`: command install_skill expected a value for key dest "
       "but "
       "the IPC call used a bytes payload"},
  };
  for (const auto& c : cases) {
    // A null `args` selects the byte body in place of JSON text.
    auto reply = c.args ? call(c.command, c.args) : call(c.command, kBytes);
    EXPECT_EQ(refusal(reply), c.text) << c.command << " " << (c.args ? c.args : "(bytes)");
  }
  // A refused call runs nothing: no file, no event.
  EXPECT_TRUE(fs::is_empty(home.path()));
  // The fake app records emitted events; a refused call must emit none.
  EXPECT_TRUE(app->events().empty());
}

TEST_F(DispatcherTest, LeavesEveryOtherNameUnhandledWithoutReplying) {
  using namespace std::string_view_literals;
  // Each name is near a real command: a different case, a surrounding space, one character more or
  // fewer, or an embedded NUL. The `sv` literal is needed for "read_skill\0", since a plain `const
  // char*` would end at the NUL and give the real name.
  const std::string_view names[] = {
      "Scan_skills",      "scan_skills ",        " scan_skills",   "SCAN_SKILLS",
      "scan_skill",       "scan_skillsx",        "scan",           "",
      "read_skill\0"sv,   "scan_skills_folder_", "install_skills", "search_skills_",
      "list_destination",
  };
  for (auto name : names) {
    bool replied = false;
    // Unhandled names make `dispatch` return false, and the callback must never run. These calls
    // add no counter because no reply is expected.
    EXPECT_FALSE(dispatcher->dispatch(name, json::object(), [&](Result<ReplyValue>) { replied = true; })) << name;
    EXPECT_FALSE(replied) << name;
  }
}

TEST_F(DispatcherTest, AnswersScanSkillsAlikeWithStrayKeysOrAByteBody) {
  home.write(".claude/skills/alpha/SKILL.md", "---\nname: alpha\n---\n");
  auto plain = call("scan_skills", "{}");
  ASSERT_TRUE(plain.ok()) << plain.error();
  ASSERT_EQ(plain->size(), 1u);
  EXPECT_EQ(plain->at(0)["name"], "alpha");
  // Wrongly typed stray keys and a byte body must give exactly the list that `{}` gives, since
  // scan_skills reads no argument.
  for (auto other : {call("scan_skills", R"({"path": 5, "x": null})"), call("scan_skills", kBytes)}) {
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ(other.value(), plain.value());
  }
}

// The list is written once per scan and sent as written: the page gets the
// very text that the records' JSON values give, escapes and key order alike.
TEST_F(DispatcherTest, SendsTheScanListAsTheTextOfItsRecords) {
  // The name and body hold non-ASCII letters, an emoji, quotes, backslashes, a control character,
  // a tab and DEL. Any difference in escaping between the sent text and the records' JSON would
  // show here.
  home.write(".claude/skills/a/SKILL.md", "---\nname: Ålpha \"q\" \\ 🙂\n---\nbody \x01\t\"x\" \\ \x7f é\n");
  home.write(".agents/skills/b/SKILL.md", "---\nname: beta\ndescription: second\n---\n");
  // Two identical calls, labelled as the first served by a full scan and the second from memory.
  // Both must give the same text.
  for (const char* source : {"a full scan", "memory"}) {
    Result<ReplyValue> reply = corvantis::err("no reply");
    // The reply is stored in place and checked right after `dispatch` returns. This only holds
    // because scan_skills answers before `dispatch` returns.
    ASSERT_TRUE(dispatcher->dispatch("scan_skills", json::object(), [&](Result<ReplyValue> r) { reply = std::move(r); }));
    // A counter already at 1, because this reply bypasses the helpers' counting but TearDown still
    // expects one per call.
    reply_counts.push_back(std::make_shared<std::atomic<int>>(1));
    ASSERT_TRUE(reply.ok()) << reply.error();
    // The reply is prewritten JSON text (`RawJson`) rather than a value the shell would serialize
    // itself.
    EXPECT_TRUE(std::holds_alternative<corvantis::shell::RawJson>(*reply)) << source;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // The expected list is rebuilt from a fresh scan through `skill_to_json`, the same record form
    // the dispatcher answers with.
    for (const auto& skill : corvantis::scan_skills(*app)) list.push_back(corvantis::skill_to_json(skill));
    ASSERT_EQ(list.size(), 2u);
    // The texts are compared as the shell would send them: the raw reply against a value reply
    // built from the rebuilt list.
    EXPECT_EQ(corvantis::shell::answer_text(std::move(reply)), corvantis::shell::answer_text(ReplyValue(list)))
        << source;
  }
}

TEST_F(DispatcherTest, TreatsANullOptionalTextAsAbsentAndPassesAnEmptyOneOn) {
  home.write("lib/one/SKILL.md", "---\nname: one\n---\n");
  const std::string folder = (home.path() / "lib").string();
  auto labels = [&](json args) -> json {
    args["path"] = folder;
    auto reply = call("scan_skills_folder", args);
    // On failure, or a count other than one record, the refusal text comes back as a JSON string,
    // so the mismatch shows in the EXPECT_EQ message.
    if (!reply.ok() || reply->size() != 1) return refusal(reply);
    return reply->at(0)["tools"];
  };
  // With no name, the label is derived from the folder, here "lib" from `<home>/lib`.
  EXPECT_EQ(labels(json::object()), json({"lib"}));
  // A null name is decoded as if the key were absent.
  EXPECT_EQ(labels({{"name", nullptr}}), json({"lib"}));
  EXPECT_EQ(labels({{"name", "Mine"}}), json({"Mine"}));
  // An empty name is passed on; the scan then derives the label itself.
  EXPECT_EQ(labels({{"name", ""}}), json({"lib"}));
}

TEST_F(DispatcherTest, MovesUnlessDuplicateIsTrueAndArchivesOnlyWhenAsked) {
  for (const char* name : {"absent", "null", "true", "false"}) {
    // One skill per case, its folder named after the `duplicate` value it is moved with.
    home.write(std::string(".claude/skills/") + name + "/SKILL.md", "---\nname: x\n---\n");
  }
  fs::create_directories(home.path() / ".agents/skills");
  struct Case {
    const char* skill;
    json duplicate;  // discarded: no key at all
    bool source_kept;
  };
  const Case moves[] = {
      {"absent", json(json::value_t::discarded), false},
      {"null", nullptr, false},
      {"false", false, false},
      {"true", true, true},
  };
  for (const auto& c : moves) {
    const fs::path source = home.path() / ".claude/skills" / c.skill / "SKILL.md";
    json args = {{"source", source.string()}, {"destination", "Global"}};
    if (!c.duplicate.is_discarded()) args["duplicate"] = c.duplicate;
    auto moved = call("move_skill", args);
    ASSERT_TRUE(moved.ok()) << c.skill << ": " << moved.error();
    // "Global" resolves to `<home>/.agents/skills/<folder>/SKILL.md`, and the reply is that path.
    EXPECT_EQ(moved.value(), (home.path() / ".agents/skills" / c.skill / "SKILL.md").string());
    // The source survives only for `"duplicate": true`. An absent, null or false value moves it.
    EXPECT_EQ(fs::exists(source), c.source_kept) << c.skill;
  }

  // The copies now in the Global folder are removed. The "absent" copy is not touched here.
  const fs::path global = home.path() / ".agents/skills";
  for (json archive : {json(nullptr), json(false), json(true)}) {
    // `archive.dump()` gives "false" or "true", matching the folder names made above; null maps to
    // "null".
    const fs::path skill = global / (archive.is_null() ? "null" : archive.dump());
    auto removed = call("remove_skill", {{"path", (skill / "SKILL.md").string()}, {"archive", archive}});
    ASSERT_TRUE(removed.ok()) << archive << ": " << removed.error();
    // A successful removal answers JSON null.
    EXPECT_TRUE(removed->is_null());
    EXPECT_FALSE(fs::exists(skill));
    // For `.../true`, `replace_extension("zip")` gives `.../true.zip`, the first name tried for
    // the copy. It must exist only when `archive` is true, and not when it is null or false.
    EXPECT_EQ(fs::exists(fs::path(skill).replace_extension("zip")), archive == true) << archive;
  }
}

TEST_F(DispatcherTest, SavesAndReadsASkillThroughItsPath) {
  const std::string skill = home.write(".claude/skills/alpha/SKILL.md", "old").string();
  // An empty content is a valid save, and the reply is null.
  auto saved = call("save_skill", {{"path", skill}, {"content", ""}});
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(saved->is_null());
  ASSERT_TRUE(call("save_skill", {{"path", skill}, {"content", "---\nname: a\n---\n\xC3\xA9"}}).ok());
  auto read = call("read_skill", {{"path", skill}});
  ASSERT_TRUE(read.ok()) << read.error();
  // The read text must be byte for byte what was saved.
  EXPECT_EQ(read.value(), "---\nname: a\n---\n\xC3\xA9");
}

// Errors from the operations reach the caller as the operations wrote them, with no `invalid args`
// prefix.
TEST_F(DispatcherTest, PassesOperationFailuresOnUnchanged) {
  const std::string missing = (home.path() / "missing").string();
  // The missing folder is named in full in the text.
  EXPECT_EQ(refusal(call("scan_skills_folder", json{{"path", missing}})), "folder not found: " + missing);
  EXPECT_EQ(refusal(call("read_skill", json{{"path", missing + "/SKILL.md"}})),
            "SKILL.md n\xC3\xA3o encontrado");
  // From a worker, before any request.
  EXPECT_EQ(refusal(call("fetch_skill_md", R"({"id": "solo"})")), "id inv\xC3\xA1lido: solo");
}

// The system would read a path only up to a NUL, while the name checks read
// the whole text: such a path names no file and is refused before any call.
TEST_F(DispatcherTest, RefusesAPathHoldingANulWithTheOperationsOwnText) {
  using namespace std::string_literals;
  // A plain file, a skill with a nested file, a second skill, a folder without SKILL.md, and an
  // empty Claude folder. Each gives one case below a real target to reach if the NUL were cut off.
  home.write(".agents/skills/n/notes.txt", "NOTES");
  home.write(".agents/skills/alpha/SKILL.md", "---\nname: alpha\n---\n");
  home.write(".agents/skills/alpha/sub/deep.txt", "deep");
  home.write(".agents/skills/beta/SKILL.md", "---\nname: beta\n---\n");
  home.write(".agents/skills/orph/readme.md", "orphan");
  fs::create_directories(home.path() / ".claude/skills");
  const std::string root = (home.path() / ".agents/skills").string();
  // The `s` suffix keeps the NUL and what follows. Up to the NUL this names `notes.txt`; as a
  // whole it ends in `/SKILL.md`.
  const std::string notes = root + "/n/notes.txt\0/SKILL.md"s;
  const std::string not_skill_md = "o caminho n\xC3\xA3o aponta para um arquivo SKILL.md";
  struct Case {
    const char* command;
    json args;
    std::string text;
  };
  const Case cases[] = {
      {"read_skill", {{"path", notes}}, not_skill_md},
      {"save_skill", {{"path", notes}, {"content", "OVERWRITTEN"}}, not_skill_md},
      {"list_skill_files", {{"path", notes}}, not_skill_md},
      {"remove_skill", {{"path", root + "/orph/readme.md\0/SKILL.md"s}}, not_skill_md},
      {"move_skill",
       {{"source", root + "/alpha/sub/deep.txt\0/SKILL.md"s},
        {"destination", "Claude Code"},
        {"duplicate", true}},
       not_skill_md},
      {"move_skill",
       {{"source", root + "/alpha/SKILL.md"}, {"destination", root + "/beta\0/x"s}},
       "nenhuma pasta de skills encontrada em " + root + "/beta\0/x (esperado skills/ ou .agents/skills/)"s},
      {"remove_orphan", {{"path", root + "/orph\0"s}}, "pasta inv\xC3\xA1lida: Invalid argument"},
      {"scan_skills_folder", {{"path", root + "/n\0/x"s}}, "folder not found: " + root + "/n\0/x"s},
      {"set_custom_folders",
       {{"folders", json::array({{{"path", root + "\0"s}}})}},
       "invalid args `folders` for command `set_custom_folders`: invalid value: string \"" + root +
           "\\u0000\", expected a folder path without NUL characters"},
  };
  // A snapshot of the whole home, taken before and compared after, proves no refused call created,
  // changed or removed anything.
  const auto before = corvantis::testing::snapshot(home.path());
  for (const auto& c : cases) EXPECT_EQ(refusal(call(c.command, c.args)), c.text) << c.command;
  EXPECT_EQ(corvantis::testing::snapshot(home.path()), before);
  EXPECT_TRUE(app->events().empty());
}

// What the call's text cannot give (a key named twice, a lone surrogate, a
// number beyond range) is refused by the command that reads that key, with
// its own text; keys that the command does not read are ignored as ever.
TEST_F(DispatcherTest, RefusesAnArgumentTheCallTextCannotGiveWithItsKeysText) {
  // The content is not front matter, just a marker to check that it is read back unchanged and
  // never overwritten.
  home.write(".claude/skills/alpha/SKILL.md", "alpha");
  const std::string skill = (home.path() / ".claude/skills/alpha/SKILL.md").string();
  struct Case {
    std::string text;  // the call as the page sends it
    std::string reply;
  };
  // The first five cases put the defect in a key the command reads, and the command refuses. In
  // the last two, the defects sit only in keys read_skill ignores, including a key that is itself
  // a lone surrogate, so the read succeeds.
  const Case cases[] = {
      {R"({"cmd":"set_custom_folders","args":{"folders":[{"path":"a","path":"b"}]}})",
       "invalid args `folders` for command `set_custom_folders`: duplicate field `path`"},
      {R"({"cmd":"read_skill","args":{"path":"a","path":"b"}})",
       "invalid args `path` for command `read_skill`: duplicate field `path`"},
      {R"({"cmd":"read_skill","args":{"path":"\ud800"}})",
       "invalid args `path` for command `read_skill`: lone surrogate `\\ud800` in a string"},
      {R"({"cmd":"read_skill","args":{"path":1e400}})",
       "invalid args `path` for command `read_skill`: number out of range `1e400`"},
      {R"({"cmd":"save_skill","args":{"path":")" + skill + R"(","content":"x\udc00y"}})",
       "invalid args `content` for command `save_skill`: lone surrogate `\\udc00` in a string"},
      {R"({"cmd":"read_skill","args":{"x":"\ud800","y":-1e999,"z":{"k":1,"k":2},"path":")" + skill + R"("}})",
       "(resolved) \"alpha\""},
      {R"({"cmd":"read_skill","args":{"path":")" + skill + R"(","\ud800":1}})", "(resolved) \"alpha\""},
  };
  for (const auto& c : cases) {
    // The call text must parse even with these defects; judging them is left to each command.
    auto parsed = corvantis::shell::parse_call(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(refusal(call(parsed->name, std::move(parsed->payload))), c.reply) << c.text;
  }
  // The save refused for its lone surrogate wrote nothing.
  EXPECT_EQ(corvantis::testing::file_text(skill), "alpha");
}

TEST_F(DispatcherTest, SavesCustomFoldersAndRepliesNull) {
  // Folders come in two forms, an object and a one-element array holding just the path.
  auto saved = call("set_custom_folders", R"({"folders": [{"path": "/a", "name": "A"}, ["/b"]]})");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_TRUE(saved->is_null());
  auto folders = call("get_custom_folders", "{}");
  ASSERT_TRUE(folders.ok());
  // The array form comes back as an object with a null name.
  EXPECT_EQ(folders.value(), json::parse(R"([{"path": "/a", "name": "A"}, {"path": "/b", "name": null}])"));
  // Saving emits exactly one event.
  ASSERT_EQ(app->events().size(), 1u);
  EXPECT_EQ(app->events()[0].name, "skills-changed");
}

TEST_F(DispatcherTest, RepliesToSynchronousCommandsBeforeDispatchReturns) {
  const auto caller = std::this_thread::get_id();
  std::thread::id replier;
  bool replied = false;
  // `replied` and `replier` are plain variables written by the callback and read after `dispatch`.
  // That is sound only because this command answers on the caller's thread before `dispatch`
  // returns.
  ASSERT_TRUE(dispatcher->dispatch("get_custom_folders", json::object(), [&](Result<ReplyValue> result) {
    replied = result.ok();
    replier = std::this_thread::get_id();
  }));
  // A counter already at 1, as the reply is taken here rather than through the helpers.
  reply_counts.push_back(std::make_shared<std::atomic<int>>(1));
  EXPECT_TRUE(replied);
  EXPECT_EQ(replier, caller);
}

TEST_F(DispatcherTest, CatalogCommandsDecodeOnAWorkerAfterDispatchHasReturned) {
  std::promise<void> returned;
  std::shared_future<void> dispatch_returned = returned.get_future().share();
  struct Seen {
    std::thread::id thread;
    bool after_dispatch_returned;
    std::string text;
  };
  std::promise<Seen> seen;
  auto reply = seen.get_future();
  // The arguments lack `query` on purpose, so even the decoding refusal must come from a worker.
  const bool handled = dispatcher->dispatch("search_skills", json::object(), [&](Result<ReplyValue> result) {
    const bool after = dispatch_returned.wait_for(kCatchAll) == std::future_status::ready;
    seen.set_value({std::this_thread::get_id(), after, refusal(result)});
  });
  // Signalled only once `dispatch` has returned.
  returned.set_value();
  ASSERT_TRUE(handled);
  ASSERT_EQ(reply.wait_for(kCatchAll), std::future_status::ready);
  const Seen got = reply.get();
  EXPECT_NE(got.thread, std::this_thread::get_id());
  EXPECT_TRUE(got.after_dispatch_returned);
  EXPECT_EQ(
      got.text,
      "invalid args `query` for command `search_skills`: command search_skills missing required key query");
}

TEST_F(DispatcherTest, AnswersABlankSearchWithNoHitsFromAWorker) {
  // A blank query sends no request.
  auto hits = call("search_skills", R"({"query": " \t"})");
  ASSERT_TRUE(hits.ok()) << hits.error();
  EXPECT_EQ(hits.value(), json::array());
}

TEST_F(DispatcherTest, InstallsWithOrWithoutCompanionFilesFromAWorker) {
  const fs::path global = home.path() / ".agents/skills";
  fs::create_directories(global);
  // The three ways to give no companion files: no key, null, and an empty list. Each install must
  // leave only SKILL.md in its folder.
  for (const char* files : {R"("absent")", "null", "[]"}) {
    json args = {
        {"dest", "Global"}, {"name", std::string("Plain ") + files}, {"content", "---\nname: p\n---\n"}};
    if (std::string_view(files) != R"("absent")") args["files"] = json::parse(files);
    auto installed = call("install_skill", args);
    ASSERT_TRUE(installed.ok()) << files << ": " << installed.error();
    const fs::path skill_md = installed->get<std::string>();
    // The skill's folder sits directly in the Global folder.
    EXPECT_EQ(skill_md.parent_path().parent_path(), global);
    // Exactly one entry, SKILL.md, is in the new folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(skill_md.parent_path()), fs::directory_iterator()), 1)
        << files;
  }
  // Companion files come in both forms, an object and a `[path, content]` pair. "ref/a.md" also
  // needs its subfolder created.
  auto installed = call("install_skill", R"({"dest": "Global", "name": "Demo", "content": "S",
                                             "files": [{"path": "ref/a.md", "content": "A"}, ["b.txt", "B"]]})");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed.value(), (global / "Demo" / "SKILL.md").string());
  EXPECT_TRUE(fs::is_regular_file(global / "Demo/ref/a.md"));
  EXPECT_TRUE(fs::is_regular_file(global / "Demo/b.txt"));
}

// The once-guard is process-wide, so this is the one test that reaches it.
TEST_F(DispatcherTest, WatchSkillsSetsTheWatcherUpOnceAndRepliesNullEveryTime) {
  fs::create_directories(home.path() / ".claude/skills");
  // The app's owner count before the first call, so any handle the watcher keeps can be seen.
  const long before = app.use_count();
  auto first = call("watch_skills", "{}");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->is_null());
  EXPECT_GT(app.use_count(), before);  // the watcher thread keeps a handle

  home.write(".claude/skills/alpha/SKILL.md", "---\nname: alpha\n---\n");
  const auto deadline = std::chrono::steady_clock::now() + kCatchAll;
  // Polls every 20 ms for the change event until `kCatchAll` has passed.
  while (app->events().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_FALSE(app->events().empty());
  EXPECT_EQ(app->events()[0].name, "skills-changed");

  // Later calls, from any dispatcher, do nothing and keep no handle.
  auto other = std::make_shared<corvantis::testing::FakeApp>(home.path());
  // A second dispatcher over a different app, to show that the guard is not per dispatcher.
  Dispatcher second(other);
  for (int i = 0; i < 2; ++i) {
    const long held = other.use_count();
    bool replied_null = false;
    // These later replies are read right after `dispatch` returns, so they come on the caller's
    // thread. No counter is pushed for them.
    ASSERT_TRUE(second.dispatch("watch_skills", json::object(), [&](Result<ReplyValue> result) {
      replied_null = result.ok() && corvantis::testing::reply_json(std::move(result).value()).is_null();
    }));
    EXPECT_TRUE(replied_null);
    // An unchanged count means no new watcher took a handle on this app.
    EXPECT_EQ(other.use_count(), held);
  }
}

// Records reach the shell with their keys in their own order.
TEST_F(DispatcherTest, BuildsRecordsWithTheirKeysInOrder) {
  // The same name in two roots and a folder without SKILL.md make diagnose_inventory report an
  // issue and an orphan. Each command then has a first record to check.
  const std::string skill = home.write(".claude/skills/alpha/SKILL.md", "---\nname: alpha\n---\n").string();
  home.write(".agents/skills/alpha/SKILL.md", "---\nname: ALPHA\n---\n");
  fs::create_directories(home.path() / ".claude/skills/orphan");
  ASSERT_TRUE(call("set_custom_folders", R"({"folders": [{"path": "/a"}]})").ok());
  struct Case {
    const char* command;
    json args;
    const char* record;  // where one record stands in the result
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"scan_skills",
       json::object(),
       "/0",
       {"id", "name", "description", "version", "tools", "path", "mtime_ms", "size_bytes", "content"}},
      {"list_destinations", json::object(), "/0", {"id", "label", "kind", "path", "available"}},
      {"get_custom_folders", json::object(), "/0", {"path", "name"}},
      {"list_skill_files", {{"path", skill}}, "/0", {"name", "relPath", "isDir", "sizeBytes", "mtimeMs"}},
      {"diagnose_inventory", json::object(), "", {"total_skills", "total_bytes", "issues", "orphans"}},
      {"diagnose_inventory",
       json::object(),
       "/issues/0",
       {"name", "kind", "locations", "size_bytes", "canonical"}},
      {"diagnose_inventory", json::object(), "/orphans/0", {"path", "root", "size_bytes"}},
  };
  for (const auto& c : cases) {
    // `call_ordered` is used because plain `json` would not keep key order.
    auto outcome = call_ordered(c.command, c.args);
    ASSERT_TRUE(outcome.ok()) << c.command << ": " << outcome.error();
    // A JSON pointer to the record checked. An empty pointer means the whole result.
    const nlohmann::ordered_json::json_pointer at(c.record);
    ASSERT_TRUE(outcome->contains(at)) << c.command << c.record << ": " << outcome->dump();
    std::vector<std::string> keys;
    // `items()` of an ordered_json object yields keys in written order.
    for (const auto& item : outcome->at(at).items()) keys.push_back(item.key());
    EXPECT_EQ(keys, c.keys) << c.command << c.record;
  }
}

// A catalog whose searches for "slow..." are held at a gate until the test
// opens it, so requests stay in flight for as long as the test needs.
struct CatalogCommandsTest : DispatcherTest {
  // The loopback server answers every search with one hit whose id is "o/r/" plus the query. A
  // query starting with "slow" first counts itself at the gate, wakes `wait_at_gate`, and waits
  // until the gate opens or `kCatchAll` passes.
  void SetUp() override {
    https.server().Get("/api/search", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string query = req.get_param_value("q");
      if (query.starts_with("slow")) {
        std::unique_lock lock(gate_mutex);
        ++held_at_gate;
        gate_moved.notify_all();
        // The predicate makes the wait end only on an open gate, not on a spurious wake or on
        // another request's notify.
        gate_moved.wait_for(lock, kCatchAll, [this] { return gate_open; });
      }
      const json hit = {{"id", "o/r/" + query}, {"name", query}, {"installs", 1}, {"source", "o/r"}};
      res.set_content(json{{"skills", {hit}}}.dump(), "application/json");
    });
  }
  void TearDown() override {
    open_gate();  // before the dispatcher waits for its calls to end
    DispatcherTest::TearDown();
  }

  // Dispatches a command without waiting for its reply.
  std::shared_future<Result<json>> start(std::string_view name, json args) {
    auto replied = std::make_shared<std::promise<Result<json>>>();
    auto count = std::make_shared<std::atomic<int>>(0);
    reply_counts.push_back(count);
    std::shared_future<Result<json>> reply = replied->get_future().share();
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(dispatcher->dispatch(name, std::move(args), [replied, count](Result<ReplyValue> result) {
      if (count->fetch_add(1) != 0) return;
      if (result) {
        replied->set_value(json(corvantis::testing::reply_json(std::move(result).value())));
      } else {
        replied->set_value(corvantis::err(result.error()));
      }
    }));
    return reply;
  }
  // Generous, yet shorter than the client's 30 s time-out, which would free a
  // worker held by a request and let a late one through.
  bool wait_at_gate(int requests) {
    std::unique_lock lock(gate_mutex);
    // Returns false if fewer than `requests` searches have reached the gate within 20 s.
    return gate_moved.wait_for(lock, 20s, [&] { return held_at_gate >= requests; });
  }
  void open_gate() {
    // The flag is set under the mutex, so a handler between its check and its wait cannot miss the
    // notify.
    std::lock_guard lock(gate_mutex);
    gate_open = true;
    gate_moved.notify_all();
  }

  corvantis::testing::LoopbackHttps https;
  std::mutex gate_mutex;
  std::condition_variable gate_moved;
  // Both gate fields are read and written only under `gate_mutex`.
  int held_at_gate = 0;
  bool gate_open = false;
};

// True once the reply has arrived, failing only after `kCatchAll`.
bool ready(const std::shared_future<Result<json>>& reply) {
  return reply.wait_for(kCatchAll) == std::future_status::ready;
}

// Calls waiting for the network hold no worker: more slow searches than
// there are workers are all under way together, and a fast search and an
// install answer while every one of them still waits.
TEST_F(CatalogCommandsTest, SlowRequestsHoldNoWorker) {
  // Installing to "Global" needs `.agents/skills` to exist.
  fs::create_directories(home.path() / ".agents/skills");
  std::vector<std::shared_future<Result<json>>> slow;
  for (int i = 0; i < 5; ++i) slow.push_back(start("search_skills", {{"query", "slow" + std::to_string(i)}}));
  // All five slow searches must be at the gate at once before the fast calls start.
  ASSERT_TRUE(wait_at_gate(5)) << "the slow searches were not all sent";

  auto fast = start("search_skills", {{"query", "fast"}});
  auto installed = start("install_skill", {{"dest", "Global"}, {"name", "quick"}, {"content", "# quick"}});
  ASSERT_TRUE(ready(fast));
  ASSERT_TRUE(ready(installed));
  ASSERT_TRUE(fast.get().ok()) << fast.get().error();
  EXPECT_EQ(fast.get()->at(0).at("id"), "o/r/fast");
  ASSERT_TRUE(installed.get().ok()) << installed.get().error();
  EXPECT_TRUE(fs::is_regular_file(installed.get()->get<std::string>()));
  // `wait_for(0s)` checks without waiting that each slow search is still held at the shut gate.
  for (const auto& reply : slow) EXPECT_NE(reply.wait_for(0s), std::future_status::ready) << "the gate is shut";

  open_gate();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(ready(slow[i]));
    ASSERT_TRUE(slow[i].get().ok()) << slow[i].get().error();
    // Each slow search gets its own hit back, matched by its index, so no replies were swapped.
    EXPECT_EQ(slow[i].get()->at(0).at("id"), "o/r/slow" + std::to_string(i));
  }
}

}  // namespace
}  // namespace corvantis_lib
