// Waits for an operation that hands its outcome to a callback, for tests
// that want the outcome itself. A lost outcome ends the wait with an error
// text after a generous catch-all, never by hanging the test run.
#pragma once

#include <chrono>
#include <future>
#include <memory>

#include "skills/result.h"

namespace corvantis::testing {

template <class T, class Start>
Result<T> await_outcome(Start start) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto outcome = promise->get_future();
  start([promise](Result<T> result) { promise->set_value(std::move(result)); });
  if (outcome.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return err("no outcome");
  return outcome.get();
}

}  // namespace corvantis::testing
