// What travels between the page and the back end through the shell: a call's
// body (a JSON object, or raw bytes), its one-time reply, and the handler that
// the start-up installs for every call that is not a shell service. A reply's
// value is a JSON value, or JSON text already written exactly as the shell
// would write that value (compact, keys in their order, texts as UTF-8), which
// the shell then sends as it is: a large answer given often is written once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "skills/result.h"

namespace corvantis::shell {

using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct RawJson {
  explicit RawJson(std::shared_ptr<const std::string> written) : text(std::move(written)) {}
  std::shared_ptr<const std::string> text;  // never null
};
// Ordered, so records reach the page with their keys in their own order.
using ReplyValue = std::variant<nlohmann::ordered_json, RawJson>;
// Callable from any thread; the shell answers the page on its main loop.
using Reply = std::function<void(corvantis::Result<ReplyValue>)>;
// True when the name was handled (and `reply` will be called exactly once).
using CommandHandler = std::function<bool(std::string_view name, Payload payload, Reply reply)>;

}  // namespace corvantis::shell
