// A command's reply value as the page reads it: text written ahead is
// parsed back, keys kept in their order.
#pragma once

#include <utility>
#include <variant>

#include "shell/command.h"

namespace corvantis::testing {

inline nlohmann::ordered_json reply_json(corvantis::shell::ReplyValue value) {
  if (const auto* raw = std::get_if<corvantis::shell::RawJson>(&value)) {
    return nlohmann::ordered_json::parse(*raw->text);
  }
  return std::get<nlohmann::ordered_json>(std::move(value));
}

}  // namespace corvantis::testing
