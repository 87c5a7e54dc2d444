/*
 * Holds the table that maps each of the sixteen command names to a handler, and the handlers
 * themselves. A synchronous handler decodes its arguments through CommandArgs in a fixed order,
 * returns the first decode error untouched, then calls one corvantis operation and turns its
 * result into ordered JSON. The three task handlers get a Resume and a Finish instead, and pass
 * their outcome to Finish rather than returning it. find_command is the only entry from outside:
 * it filters by name length, then scans the table in order.
 */
#include "lib/commands.h"

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "skills/catalog_fetch.h"
#include "skills/catalog_records.h"
#include "skills/catalog_search.h"
#include "skills/custom_folders.h"
#include "skills/destinations.h"
#include "skills/installer.h"
#include "skills/inventory.h"
#include "skills/removal.h"
#include "skills/scan.h"
#include "skills/scan_cache.h"
#include "skills/skill_files.h"
#include "skills/skill_listing.h"
#include "skills/skill_record.h"
#include "skills/watcher.h"

namespace corvantis_lib {
namespace {

using corvantis::AppHandle;
using corvantis::Error;
using nlohmann::ordered_json;
using App = std::shared_ptr<const AppHandle>;
using Finish = std::function<void(Outcome)>;

// Maps each item through to_json, keeping the input order.
template <class T, class ToJson>
ordered_json list_json(const std::vector<T>& items, ToJson to_json) {
  // Created as an array before the loop, so an empty vector gives [] and never null.
  ordered_json out = ordered_json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

// Shared by the scan_skills fallback and scan_skills_folder, so both answers have the same shape.
ordered_json skills_json(const std::vector<corvantis::DiscoveredSkill>& skills) {
  return list_json(skills, corvantis::skill_to_json);
}

// A failed decode or operation, passed on as it is.
template <class T>
Error rejected(const corvantis::Result<T>& failed) {
  // Copies the error text so the page sees the decoder's or operation's message unchanged; called
  // only after the check has shown a failure.
  return Error{failed.error()};
}

// A successful Status carries no value, so the page's call resolves with JSON null.
Outcome done(const corvantis::Status& status) {
  if (!status) return rejected(status);
  return ordered_json(nullptr);
}

// The list's text is written once per scan and shared by every answer
// from memory: the page asks for it often and it is large.
Outcome scan_skills(const CommandArgs&, const App& app) {
  // When the scan supplies already written text it goes out as RawJson, sent without being
  // serialised again; otherwise the list is built from the skill records.
  auto answer = corvantis::scan_skills_json(*app);
  if (answer.json) return corvantis::shell::RawJson(std::move(answer.json));
  return skills_json(*answer.skills);
}

Outcome scan_skills_folder(const CommandArgs& args, const App& app) {
  // Path is decoded before name, so a call missing both is refused for path.
  auto path = args.text("path");
  if (!path) return rejected(path);
  auto name = args.optional_text("name");
  if (!name) return rejected(name);
  // An absent or null name reaches the scan as an empty optional, while an empty string is passed
  // on as text.
  auto skills = corvantis::scan_skills_folder(*app, *path, *name);
  if (!skills) return rejected(skills);
  return skills_json(*skills);
}

Outcome list_destinations(const CommandArgs&, const App& app) {
  return corvantis::destinations_to_json(corvantis::list_destinations(*app));
}

Outcome move_skill(const CommandArgs& args, const App& app) {
  auto source = args.text("source");
  if (!source) return rejected(source);
  auto destination = args.text("destination");
  if (!destination) return rejected(destination);
  // An absent or null flag reads as false, so a call without it asks for Duplicate::No.
  auto duplicate = args.flag("duplicate");
  if (!duplicate) return rejected(duplicate);
  auto moved = corvantis::move_skill(*app, *source, *destination,
                                     *duplicate ? corvantis::Duplicate::Yes : corvantis::Duplicate::No);
  if (!moved) return rejected(moved);
  return ordered_json(std::move(moved).value());
}

// remove_skill and remove_orphan: a path, then whether to keep a ZIP copy.
template <corvantis::Status (*Remove)(const AppHandle&, const std::filesystem::path&, corvantis::Archive)>
Outcome remove(const CommandArgs& args, const App& app) {
  // The template parameter is a function pointer, so remove<remove_skill> and
  // remove<remove_orphan> each become a distinct plain function that fits Command::run.
  auto path = args.text("path");
  if (!path) return rejected(path);
  auto archive = args.flag("archive");
  if (!archive) return rejected(archive);
  // Without an archive key no ZIP copy is kept.
  return done(Remove(*app, *path, *archive ? corvantis::Archive::Yes : corvantis::Archive::No));
}

Outcome read_skill(const CommandArgs& args, const App& app) {
  auto path = args.text("path");
  if (!path) return rejected(path);
  auto text = corvantis::read_skill(*app, *path);
  if (!text) return rejected(text);
  // The file's text is answered as one JSON string.
  return ordered_json(std::move(text).value());
}

Outcome save_skill(const CommandArgs& args, const App& app) {
  auto path = args.text("path");
  if (!path) return rejected(path);
  auto content = args.text("content");
  if (!content) return rejected(content);
  // The content is written exactly as sent, with nothing trimmed or converted.
  return done(corvantis::save_skill(*app, *path, *content));
}

Outcome list_skill_files(const CommandArgs& args, const App& app) {
  auto path = args.text("path");
  if (!path) return rejected(path);
  auto entries = corvantis::list_skill_files(*app, *path);
  if (!entries) return rejected(entries);
  // Each entry goes through its own JSON conversion.
  return list_json(*entries, [](const corvantis::SkillFileEntry& entry) { return ordered_json(entry); });
}

// No argument is read, so any payload, even a raw byte body, is accepted.
Outcome diagnose_inventory(const CommandArgs&, const App& app) {
  return ordered_json(corvantis::diagnose_inventory(*app));
}

Outcome get_custom_folders(const CommandArgs&, const App& app) {
  return corvantis::folders_to_json(corvantis::get_custom_folders(*app));
}

Outcome set_custom_folders(const CommandArgs& args, const App& app) {
  // One entry that cannot be decoded refuses the whole call before anything is saved.
  auto folders = args.folders("folders");
  if (!folders) return rejected(folders);
  return done(corvantis::set_custom_folders(*app, *folders));
}

// Set up once per process: folders added later are watched only after a
// restart, and a set-up that found nothing to watch is not tried again.
Outcome watch_skills(const CommandArgs&, const App& app) {
  static std::once_flag start;
  // If watch_skills throws, call_once leaves the flag unset and the next call tries again; any
  // normal return ends all later attempts.
  std::call_once(start, [&app] { corvantis::watch_skills(app); });
  return ordered_json(nullptr);
}

// The catalog tasks decode before any request, so a call that cannot be
// decoded sends nothing.
void search_skills(const CommandArgs& args, const App&, const corvantis::Resume& resume, Finish finish) {
  auto query = args.text("query");
  // The return ends the handler after Finish, so no request is sent for an undecodable call.
  if (!query) return finish(rejected(query));
  // Finish is moved into the callback, so only the search's answer can finish the call from here
  // on.
  corvantis::search_skills(*query, resume, [finish = std::move(finish)](auto hits) {
    if (!hits) return finish(rejected(hits));
    finish(corvantis::catalog_skills_to_json(*hits));
  });
}

void fetch_skill_md(const CommandArgs& args, const App& app, const corvantis::Resume& resume, Finish finish) {
  auto id = args.text("id");
  if (!id) return finish(rejected(id));
  // Unlike the synchronous handlers, this passes the shared pointer itself rather than the
  // dereferenced handle.
  corvantis::fetch_skill_md(app, *id, resume, [finish = std::move(finish)](auto skill) {
    if (!skill) return finish(rejected(skill));
    finish(corvantis::skill_md_to_json(*skill));
  });
}

Outcome install_skill(const CommandArgs& args, const App& app) {
  auto dest = args.text("dest");
  if (!dest) return rejected(dest);
  auto name = args.text("name");
  if (!name) return rejected(name);
  auto content = args.text("content");
  if (!content) return rejected(content);
  // Files are decoded last; a decode failure is refused under the key "files".
  auto files = args.optional("files", corvantis::decode_skill_assets);
  if (!files) return rejected(files);
  auto installed = corvantis::install_skill(*app, *dest, *name, *content,
                                            files->value_or(std::vector<corvantis::SkillAsset>()));
  if (!installed) return rejected(installed);
  return ordered_json(std::move(installed).value());
}

// No network: the files are written on the worker that runs the task.
void install_skill_task(const CommandArgs& args, const App& app, const corvantis::Resume&, Finish finish) {
  // Resume is unused: the synchronous install runs whole inside this one task and Finish is called
  // with its outcome.
  finish(install_skill(args, app));
}

// OnCaller entries fill run and leave start null; AsTask entries leave run null and fill start, so
// the dispatcher must pick the pointer by runs.
constexpr std::array<Command, 16> kCommands = {{
    {"scan_skills", Runs::OnCaller, scan_skills},
    {"scan_skills_folder", Runs::OnCaller, scan_skills_folder},
    {"list_destinations", Runs::OnCaller, list_destinations},
    {"move_skill", Runs::OnCaller, move_skill},
    {"remove_skill", Runs::OnCaller, remove<corvantis::remove_skill>},
    {"remove_orphan", Runs::OnCaller, remove<corvantis::remove_orphan>},
    {"read_skill", Runs::OnCaller, read_skill},
    {"save_skill", Runs::OnCaller, save_skill},
    {"list_skill_files", Runs::OnCaller, list_skill_files},
    {"diagnose_inventory", Runs::OnCaller, diagnose_inventory},
    {"get_custom_folders", Runs::OnCaller, get_custom_folders},
    {"set_custom_folders", Runs::OnCaller, set_custom_folders},
    {"watch_skills", Runs::OnCaller, watch_skills},
    {"search_skills", Runs::AsTask, nullptr, search_skills},
    {"fetch_skill_md", Runs::AsTask, nullptr, fetch_skill_md},
    {"install_skill", Runs::AsTask, nullptr, install_skill_task},
}};

// The names are 10 to 18 bytes long, so any other length is refused at once.
constexpr std::size_t kShortestName = 10;
// These bounds come from the table, e.g. "move_skill" has 10 bytes and "diagnose_inventory" 18; a
// new command name outside them would never be found.
constexpr std::size_t kLongestName = 18;

}  // namespace

const Command* find_command(std::string_view name) {
  // For example "scan" (4 bytes) returns null without touching the table.
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const auto& command : kCommands) {
    // string_view comparison is byte for byte, so "Scan_Skills" does not match.
    if (command.name == name) return &command;
  }
  // A null here makes the dispatcher return false.
  return nullptr;
}

}  // namespace corvantis_lib
