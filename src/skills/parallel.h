// Work spread over the machine's cores for the scan: `parallel_for` runs a
// body once for each index on a few threads (the caller among them) and
// returns when every call has ended. Each index is handed out once; callers
// that need an order keep per-index results and merge them in index order,
// so the outcome never depends on the number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace corvantis {

// Threads that parallel_for uses at most: the cores, up to 8, unless a limit
// was set. 1 runs everything on the calling thread.
unsigned scan_threads();
// 0 restores the default. For tests that compare a serial run with a parallel one.
void set_scan_thread_limit(unsigned limit);

void parallel_for(std::size_t count, const std::function<void(std::size_t index)>& body);

}  // namespace corvantis
