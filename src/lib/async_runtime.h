// The asynchronous run time: a small, fixed pool of worker threads on which
// the catalog commands run. Tasks start in the order they were handed over,
// run concurrently with each other and with the caller, and are never
// awaited or cancelled by whoever spawned them. A task must not throw.
// Destroying the pool lets every queued task run, then joins the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvantis_lib {

class AsyncRuntime {
 public:
  // A catalog task waiting for the network is suspended, not parked on a
  // worker (the network thread hands its answer back as a new task), so the
  // workers only decode and write, and a few are enough whatever the machine.
  static constexpr std::size_t kDefaultWorkers = 4;

  explicit AsyncRuntime(std::size_t workers = kDefaultWorkers);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Queues `task` for the next free worker and returns at once.
  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace corvantis_lib
