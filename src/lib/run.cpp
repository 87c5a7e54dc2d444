/*
 * Starts the program: builds the shell with opener and dialog plugins and a command handler that
 * forwards each call to one shared Dispatcher, builds the application context on its own thread,
 * then runs the shell's loop. Each path out ends the process through std::_Exit, so no destructors
 * run, with status 101 after a start-up report or the loop's own status.
 */
#include "lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "lib/dispatcher.h"
#include "shell/context.h"
#include "shell/shell.h"

namespace corvantis_lib {
namespace {

// The failure message below names the same 8MiB size, so both must change together.
constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

// std::_Exit skips atexit handlers and stream clean-up, so stderr is flushed first.
[[noreturn]] void fail(const char* message, const char* detail) {
  std::fprintf(stderr, "corvantis: %s: %s\n", message, detail);
  std::fflush(stderr);
  std::_Exit(101);
}

// The context is built on its own thread with a generous stack and joined.
// Empty when the builder failed fatally (its own report already written).
std::optional<corvantis::shell::AppContext> build_context_on_startup_thread() {
  // The only channel back from the thread: it writes the context, and the join below makes that
  // write visible before the read.
  struct Job {
    std::optional<corvantis::shell::AppContext> context;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStartupStack);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "context-build");
        auto* job = static_cast<Job*>(data);
        // An exception must not escape the thread's start routine; it is reported and the context
        // stays empty, which ends start-up with 101.
        try {
          job->context = corvantis::shell::build_context(corvantis::shell::embedded_assets());
        } catch (const std::exception& e) {
          std::fprintf(stderr, "corvantis: thread 'context-build' failed: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "corvantis: thread 'context-build' failed\n");
        }
        return nullptr;
      },
      &job);
  // Destroying the attributes after pthread_create is allowed whether or not the thread started.
  pthread_attr_destroy(&attr);
  if (rc != 0) fail("unable to create thread with 8MiB stack", std::strerror(rc));
  // Blocks until the build ends, so start-up continues with the context finished or absent.
  pthread_join(thread, nullptr);
  return std::move(job.context);
}

}  // namespace

void run(Automation automation) {
  corvantis::shell::ShellBuilder builder;
  builder.plugin(corvantis::shell::make_opener_service());
  builder.plugin(corvantis::shell::make_dialog_service());
  // The handler's capture keeps the Dispatcher alive for as long as the handler exists.
  auto dispatcher = std::make_shared<Dispatcher>(builder.app());
  builder.command_handler([dispatcher](std::string_view name, corvantis::shell::Payload payload,
                                       corvantis::shell::Reply reply) {
    return dispatcher->dispatch(name, std::move(payload), std::move(reply));
  });

  auto context = build_context_on_startup_thread();
  if (!context) fail("start-up failed", "the generated application context failed fatally during its creation");

  auto shell = builder.build(*context, automation == Automation::On ? corvantis::shell::Automation::On
                                                                    : corvantis::shell::Automation::Off);
  if (!shell) fail("error while running the application", shell.error().c_str());
  // Blocks in the GUI loop until it ends.
  const int status = (*shell)->run();
  // No clean-up of our own: workers and the watcher end with the process.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace corvantis_lib
