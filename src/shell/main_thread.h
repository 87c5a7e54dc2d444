// Hands work to the GUI loop from any thread. The closure lives on the heap
// until GLib has run it once and destroys it, so a caller may return at once.
#pragma once

#include <functional>

namespace corvantis::shell {

void post_to_main(std::function<void()> task);

}  // namespace corvantis::shell
