// Reading a command's arguments by key, with the texts the page is shown
// when a call cannot be decoded: "invalid args `{key}` for command
// `{command}`: {reason}". An absent key is refused for a required argument
// and is none for an optional one, where JSON null counts as absent too; a
// raw byte body has no keys at all, so every keyed argument refuses it. A
// value of the wrong type or shape, or one that the reader could not read
// (see parse_json_isolating), is refused with the JSON reader's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.h"
#include "skills/result.h"
#include "skills/skill_record.h"

namespace corvantis_lib {

class CommandArgs {
 public:
  // Both must outlive this reader.
  CommandArgs(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}

  // Required text, passed on exactly as sent.
  corvantis::Result<std::string> text(std::string_view key) const;
  // Optional text; an empty string is a text, not none.
  corvantis::Result<std::optional<std::string>> optional_text(std::string_view key) const;
  // Optional flag; none reads as false.
  corvantis::Result<bool> flag(std::string_view key) const;
  // Required list of custom folders, each an object {path, name?} or [path] / [path, name].
  corvantis::Result<std::vector<corvantis::CustomFolder>> folders(std::string_view key) const;

  // An optional argument of any kind: none when absent or null, else `decode` of the value.
  template <class Decode>
  auto optional(std::string_view key, Decode decode) const
      -> corvantis::Result<std::optional<std::remove_cvref_t<decltype(decode(nlohmann::json()).value())>>> {
    using Value = std::remove_cvref_t<decltype(decode(nlohmann::json()).value())>;
    auto found = lookup(key);
    if (!found) return corvantis::Error{found.error()};
    if (*found == nullptr || (*found)->is_null()) return std::optional<Value>();
    auto value = decode(**found);
    if (!value) return invalid(key, value.error());
    return std::optional<Value>(std::move(value).value());
  }

  // A required argument of any kind: refused when absent, else `decode` of the value.
  template <class Decode>
  auto required(std::string_view key, Decode decode) const -> decltype(decode(nlohmann::json())) {
    auto found = lookup(key);
    if (!found) return corvantis::Error{found.error()};
    if (*found == nullptr)
      return invalid(key, "command " + command_ + " missing required key " + std::string(key));
    auto value = decode(**found);
    if (!value) return invalid(key, value.error());
    return value;
  }

 private:
  // The value under `key`, or null when the arguments hold no such key;
  // refused only for a byte body.
  corvantis::Result<const nlohmann::json*> lookup(std::string_view key) const;
  corvantis::Error invalid(std::string_view key, const std::string& reason) const;

  std::string command_;
  const Payload& payload_;
};

}  // namespace corvantis_lib
