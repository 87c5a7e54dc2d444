// What travels between the page and the back end through the shell: a call's
// body (a JSON object, or raw bytes), its one-time reply, and the handler that
// the start-up installs for every call that is not a shell service.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/result.h"

namespace corvantis::shell {

using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;
// Callable from any thread; the shell answers the page on its main loop.
// Ordered, so records reach the page with their keys in their own order.
using Reply = std::function<void(corvantis::Result<nlohmann::ordered_json>)>;
// True when the name was handled (and `reply` will be called exactly once).
using CommandHandler = std::function<bool(std::string_view name, Payload payload, Reply reply)>;

}  // namespace corvantis::shell
