#include "lib/dispatcher.h"

#include <exception>
#include <utility>

#include "lib/async_runtime.h"
#include "lib/command_args.h"
#include "lib/commands.h"

namespace corvantis_lib {
namespace {

// Decodes and runs one command, then replies. An exception escaping an
// operation (memory exhausted, a JSON value that cannot be built) still ends
// in a reply, so the page's call always settles and no worker dies.
void run_and_reply(const Command& command, const Payload& payload,
                   const std::shared_ptr<const corvantis::AppHandle>& app, const Reply& reply) {
  Outcome outcome = corvantis::err("command " + std::string(command.name) + " failed");
  try {
    outcome = command.run(CommandArgs(command.name, payload), app);
  } catch (const std::exception& e) {
    outcome = corvantis::err("command " + std::string(command.name) + " failed: " + e.what());
  }
  reply(std::move(outcome));
}

}  // namespace

Dispatcher::Dispatcher(std::shared_ptr<const corvantis::AppHandle> app)
    : app_(std::move(app)), runtime_(std::make_unique<AsyncRuntime>()) {}

// Lets the catalog tasks already handed over finish and reply.
Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(std::string_view name, Payload payload, Reply reply) {
  const Command* command = find_command(name);
  if (command == nullptr) return false;
  if (command->runs == Runs::OnCaller) {
    run_and_reply(*command, payload, app_, reply);
    return true;
  }
  // Nothing is decoded before the task starts: a malformed call is refused
  // from the task, after this call has already answered.
  runtime_->spawn([command, payload = std::move(payload), app = app_, reply = std::move(reply)] {
    run_and_reply(*command, payload, app, reply);
  });
  return true;
}

}  // namespace corvantis_lib
