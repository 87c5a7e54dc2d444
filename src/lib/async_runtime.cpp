/*
 * Runs tasks on a fixed set of workers sharing one mutex-guarded queue: spawn appends and wakes
 * one worker, which pops from the front and runs the task unlocked. The destructor sets stopping_
 * and wakes all; each worker leaves only when the queue is empty.
 */
#include "lib/async_runtime.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace corvantis_lib {

AsyncRuntime::AsyncRuntime(std::size_t workers) {
  // A request for zero workers still gives one.
  workers = std::max<std::size_t>(workers, 1);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "async-worker");
      work();
    });
  }
}

AsyncRuntime::~AsyncRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void AsyncRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void AsyncRuntime::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace corvantis_lib
