#include "lib/dispatcher.h"

#include <utility>

namespace corvantis_lib {

Dispatcher::Dispatcher(std::shared_ptr<const corvantis::AppHandle> app) : app_(std::move(app)) {}

Dispatcher::~Dispatcher() = default;

bool Dispatcher::dispatch(std::string_view /*name*/, Payload /*payload*/, Reply /*reply*/) {
  return false;
}

}  // namespace corvantis_lib
