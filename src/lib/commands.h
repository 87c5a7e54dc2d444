// The sixteen commands of the page. Each decodes its arguments in a fixed
// order (the first that cannot be decoded ends the command before anything
// runs), calls one operation of the skill library or the catalog and gives
// its result as JSON, records keeping their keys in their own order, or the
// operation's error text unchanged.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/command_args.h"
#include "shell/command.h"
#include "skills/app_handle.h"
#include "skills/continuation.h"
#include "skills/result.h"

namespace corvantis_lib {

// Where a command runs: on the thread that dispatches it, or as a task on the
// asynchronous run time (the catalog commands).
enum class Runs : bool { OnCaller, AsTask };

using Outcome = corvantis::Result<corvantis::shell::ReplyValue>;

struct Command {
  std::string_view name;
  Runs runs;
  // Runs::OnCaller: the whole command, its outcome returned.
  Outcome (*run)(const CommandArgs& args, const std::shared_ptr<const corvantis::AppHandle>& app);
  // Runs::AsTask: decodes the arguments and starts the operation, which may
  // go on later through `resume`; `finish` gets the outcome, once.
  void (*start)(const CommandArgs& args, const std::shared_ptr<const corvantis::AppHandle>& app,
                const corvantis::Resume& resume, std::function<void(Outcome)> finish) = nullptr;
};

// The command named exactly `name` (byte for byte, case-sensitive), or null.
const Command* find_command(std::string_view name);

}  // namespace corvantis_lib
