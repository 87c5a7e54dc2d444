// The worker pool of the catalog commands: tasks run concurrently, off the
// caller's thread, and every task handed over runs before the pool is gone.
#include "lib/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

namespace corvantis_lib {
namespace {

using namespace std::chrono_literals;

TEST(AsyncRuntime, RunsTasksConcurrentlyOffTheCallersThread) {
  AsyncRuntime runtime(2);
  // Each task waits for the other to start: they finish only side by side.
  std::latch both_started(2);
  std::promise<std::thread::id> first, second;
  auto meet = [&both_started](std::promise<std::thread::id>& done) {
    both_started.count_down();
    both_started.wait();
    done.set_value(std::this_thread::get_id());
  };
  runtime.spawn([&] { meet(first); });
  runtime.spawn([&] { meet(second); });
  auto a = first.get_future();
  auto b = second.get_future();
  ASSERT_EQ(a.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(b.wait_for(30s), std::future_status::ready);
  const auto a_thread = a.get();
  EXPECT_NE(a_thread, std::this_thread::get_id());
  EXPECT_NE(a_thread, b.get());
}

TEST(AsyncRuntime, RunsEveryQueuedTaskBeforeItIsDestroyed) {
  std::atomic<int> ran = 0;
  {
    AsyncRuntime runtime(1);
    for (int i = 0; i < 50; ++i)
      runtime.spawn([&ran] {
        std::this_thread::yield();
        ++ran;
      });
  }
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace corvantis_lib
