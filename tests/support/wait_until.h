// Waiting for something another thread does: polls a condition until it
// holds or a catch-all limit passes, so a test never sleeps for a guessed
// time and never hangs.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace corvantis::testing {

inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace corvantis::testing
