#include "skills/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace corvantis {
namespace {

constexpr unsigned kMaxThreads = 8;
std::atomic<unsigned> thread_limit{0};

}  // namespace

unsigned scan_threads() {
  const unsigned limit = thread_limit.load(std::memory_order_relaxed);
  if (limit != 0) return limit;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

void set_scan_thread_limit(unsigned limit) {
  thread_limit.store(limit, std::memory_order_relaxed);
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  const std::size_t threads = std::min<std::size_t>(scan_threads(), count);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  // Small batches: cheap to hand out, yet a slow file holds up little.
  const std::size_t batch = std::clamp<std::size_t>(count / (threads * 16), 1, 64);
  std::atomic<std::size_t> next{0};
  // A failure on a helper (memory exhausted) reaches the caller as it would
  // on one thread, once every helper has stopped.
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (;;) {
        const std::size_t start = next.fetch_add(batch, std::memory_order_relaxed);
        if (start >= count) return;
        const std::size_t end = std::min(count, start + batch);
        for (std::size_t i = start; i < end; ++i) body(i);
      }
    } catch (...) {
      next.store(count, std::memory_order_relaxed);
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace corvantis
