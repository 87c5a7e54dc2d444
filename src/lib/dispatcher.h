// The command dispatcher: maps the sixteen named commands of the page to the
// skill library and the catalog. It matches the name exactly, decodes each
// argument by its key in a fixed order, runs the operation and replies with
// the result as JSON or with the operation's error text. Thirteen commands run
// on the calling (main) thread; `search_skills`, `fetch_skill_md` and
// `install_skill` run on the asynchronous run time and decode their arguments
// there; while one waits for the network it holds no worker. Every handled
// call is replied to exactly once.
#pragma once

#include <memory>
#include <string_view>

#include "shell/command.h"
#include "skills/app_handle.h"

namespace corvantis_lib {

class AsyncRuntime;
class InFlightCalls;

// The body of a command call as the shell received it: a JSON object, or raw bytes.
using Payload = corvantis::shell::Payload;
// Delivers one command's outcome: the JSON result (a value, or text already
// written), or the error text for a rejection. May be called on any thread
// (async commands reply from a worker); the shell marshals it to the main loop.
using Reply = corvantis::shell::Reply;

class Dispatcher {
 public:
  explicit Dispatcher(std::shared_ptr<const corvantis::AppHandle> app);
  ~Dispatcher();
  // Runs one of the sixteen commands and returns true, calling `reply` exactly once (now for
  // the synchronous commands, later from a worker for the three catalog commands).
  // Returns false, without calling `reply`, when `name` is none of them; the shell then rejects
  // the call with "Command {name} not found".
  bool dispatch(std::string_view name, Payload payload, Reply reply);

 private:
  std::shared_ptr<const corvantis::AppHandle> app_;
  std::shared_ptr<InFlightCalls> in_flight_;
  std::unique_ptr<AsyncRuntime> runtime_;
};

}  // namespace corvantis_lib
