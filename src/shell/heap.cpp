#include "shell/heap.h"

#include <cstddef>

#include <malloc.h>

namespace corvantis::shell {
namespace {

// Two arenas keep the main thread and the workers from waiting on one lock
// most of the time; more mostly multiply what stays resident.
constexpr int kArenas = 2;
// Below this much free heap, handing memory back is not worth a walk of it.
constexpr std::size_t kTrimThreshold = 2 * 1024 * 1024;

}  // namespace

void limit_heap_arenas() { mallopt(M_ARENA_MAX, kArenas); }

void return_free_heap() {
  if (mallinfo2().fordblks >= kTrimThreshold) malloc_trim(0);
}

}  // namespace corvantis::shell
