#include "lib/dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "lib/async_runtime.h"
#include "lib/command_args.h"
#include "lib/commands.h"

namespace corvantis_lib {
namespace {

// Runs one step of a command. An exception escaping an operation (memory
// exhausted, a JSON value that cannot be built) still ends in a reply, so the
// page's call always settles and no worker dies.
template <class Settle, class Step>
void guarded(std::string_view command, const Settle& settle, const Step& step) {
  try {
    step();
  } catch (const std::exception& e) {
    settle(corvantis::err("command " + std::string(command) + " failed: " + e.what()));
  } catch (...) {
    settle(corvantis::err("command " + std::string(command) + " failed"));
  }
}

void run_and_reply(const Command& command, const Payload& payload,
                   const std::shared_ptr<const corvantis::AppHandle>& app, const Reply& reply) {
  Outcome outcome = corvantis::err("command " + std::string(command.name) + " failed");
  const auto fail = [&outcome](Outcome failed) { outcome = std::move(failed); };
  guarded(command.name, fail, [&] { outcome = command.run(CommandArgs(command.name, payload), app); });
  reply(std::move(outcome));
}

}  // namespace

// The catalog calls not yet replied to; the dispatcher outlives them.
class InFlightCalls {
 public:
  void enter() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    none_left_.notify_all();
  }
  void wait_until_none() {
    std::unique_lock lock(mutex_);
    none_left_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_left_;
  std::size_t count_ = 0;
};

namespace {

// One catalog call from its start to its reply, shared by every step that
// may still run. Replies once; should its steps all be gone without an
// outcome, it replies with the failure text rather than leave the page waiting.
class PendingCall {
 public:
  PendingCall(std::string_view command, Reply reply, std::shared_ptr<InFlightCalls> in_flight)
      : command_(command), reply_(std::move(reply)), in_flight_(std::move(in_flight)) {
    in_flight_->enter();
  }
  ~PendingCall() { settle(corvantis::err("command " + std::string(command_) + " failed")); }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  std::string_view command() const { return command_; }

  void settle(Outcome outcome) {
    if (settled_.exchange(true)) return;
    try {
      reply_(std::move(outcome));
    } catch (...) {
    }
    in_flight_->leave();
  }

 private:
  std::string_view command_;  // a name from the command table
  Reply reply_;
  std::shared_ptr<InFlightCalls> in_flight_;
  std::atomic<bool> settled_ = false;
};

// Runs `step` of `call` as a task on `runtime`.
void spawn_step(AsyncRuntime& runtime, const std::shared_ptr<PendingCall>& call, std::function<void()> step) {
  runtime.spawn([call, step = std::move(step)] {
    const auto fail = [&call](Outcome failed) { call->settle(std::move(failed)); };
    guarded(call->command(), fail, step);
  });
}

}  // namespace

Dispatcher::Dispatcher(std::shared_ptr<const corvantis::AppHandle> app)
    : app_(std::move(app)),
      in_flight_(std::make_shared<InFlightCalls>()),
      runtime_(std::make_unique<AsyncRuntime>()) {}

// Lets the catalog calls already handed over finish and reply, network waits
// included, before the workers go.
Dispatcher::~Dispatcher() {
  in_flight_->wait_until_none();
}

bool Dispatcher::dispatch(std::string_view name, Payload payload, Reply reply) {
  const Command* command = find_command(name);
  if (command == nullptr) return false;
  if (command->runs == Runs::OnCaller) {
    run_and_reply(*command, payload, app_, reply);
    return true;
  }
  // Nothing is decoded before the task starts: a malformed call is refused
  // from the task, after this call has already answered. While the call waits
  // for the network it holds no worker: each answer is a new task.
  auto call = std::make_shared<PendingCall>(command->name, std::move(reply), in_flight_);
  AsyncRuntime* runtime = runtime_.get();
  corvantis::Resume resume = [runtime, call](std::function<void()> step) {
    spawn_step(*runtime, call, std::move(step));
  };
  spawn_step(*runtime, call, [command, payload = std::move(payload), app = app_, call, resume] {
    command->start(CommandArgs(command->name, payload), app, resume,
                   [call](Outcome outcome) { call->settle(std::move(outcome)); });
  });
  return true;
}

}  // namespace corvantis_lib
