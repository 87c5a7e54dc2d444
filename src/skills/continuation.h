// How a catalog operation that waits for the network goes on afterwards. The
// operation returns as soon as its first request is under way; what follows
// each answer is handed to `Resume`, which runs it later on the caller's
// workers, so no thread is held while a request is in flight. The outcome
// arrives exactly once through a `Then`.
#pragma once

#include <functional>

#include "skills/result.h"

namespace corvantis {

// Runs a continuation later; an empty one runs it on the thread that
// finished the wait (the network thread), which suits tests alone.
using Resume = std::function<void(std::function<void()>)>;

template <class T>
using Then = std::function<void(Result<T>)>;

}  // namespace corvantis
