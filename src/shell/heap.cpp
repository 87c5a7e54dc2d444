#include "shell/heap.h"

#include <cstddef>

#include <malloc.h>

namespace corvantis::shell {
namespace {

// As many arenas as the scan's hashing threads, which allocate for every
// file: fewer make them queue for the allocator's locks (a refresh of ten
// thousand skills took half as long again with two), more mostly multiply
// what stays resident after a burst.
constexpr int kArenas = 8;
// Below this much free heap, handing memory back is not worth a walk of it.
constexpr std::size_t kTrimThreshold = 2 * 1024 * 1024;

}  // namespace

void limit_heap_arenas() { mallopt(M_ARENA_MAX, kArenas); }

void return_free_heap() {
  if (mallinfo2().fordblks >= kTrimThreshold) malloc_trim(0);
}

}  // namespace corvantis::shell
