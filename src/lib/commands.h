// The sixteen commands of the page. Each decodes its arguments in a fixed
// order (the first that cannot be decoded ends the command before anything
// runs), calls one operation of the skill library or the catalog and gives
// its result as JSON, records keeping their keys in their own order, or the
// operation's error text unchanged.
#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/command_args.h"
#include "skills/app_handle.h"
#include "skills/result.h"

namespace corvantis_lib {

// Where a command runs: on the thread that dispatches it, or as a task on the
// asynchronous run time (the catalog commands, which wait on the network).
enum class Runs : bool { OnCaller, AsTask };

using Outcome = corvantis::Result<nlohmann::ordered_json>;

struct Command {
  std::string_view name;
  Runs runs;
  Outcome (*run)(const CommandArgs& args, const std::shared_ptr<const corvantis::AppHandle>& app);
};

// The command named exactly `name` (byte for byte, case-sensitive), or null.
const Command* find_command(std::string_view name);

}  // namespace corvantis_lib
