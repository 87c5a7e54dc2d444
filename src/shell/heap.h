// The window process's use of the C allocator. It lives as long as the
// desktop session may, while its big work (a scan of thousands of skills, its
// JSON, the watcher's set-up) comes in bursts on short-lived threads; these
// keep what such bursts free from staying mapped in between.
#pragma once

namespace corvantis::shell {

// Called once, before any worker thread starts: a bounded number of
// allocator arenas, so that memory freed by one burst's threads serves the
// next instead of staying resident in an arena of its own per thread.
void limit_heap_arenas();

// Hands freed heap back to the system once enough has piled up.
void return_free_heap();

}  // namespace corvantis::shell
