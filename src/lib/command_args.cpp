/*
 * Reads a command's named arguments from its JSON payload. lookup gives a pointer to the value, a
 * null pointer when the key is absent or the payload is not an object, and an error for a bytes
 * payload or an unreadable value; the typed readers build on it.
 */
#include "lib/command_args.h"

#include "skills/json_codec.h"

namespace corvantis_lib {

using nlohmann::json;

corvantis::Result<const json*> CommandArgs::lookup(std::string_view key) const {
  const auto* object = std::get_if<json>(&payload_);
  if (object == nullptr) {
    return invalid(key, "command " + command_ + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  }
  // Arguments that are not an object hold no keys.
  if (!object->is_object()) return static_cast<const json*>(nullptr);
  auto it = object->find(key);
  // Absence yields a null pointer, not an error.
  if (it == object->end()) return nullptr;
  // A value that the call's text could not give is refused like a mismatch.
  if (auto reason = corvantis::unreadable_reason(*it)) return invalid(key, *reason);
  return &*it;
}

corvantis::Error CommandArgs::invalid(std::string_view key, const std::string& reason) const {
  // Errors read like: invalid args `name` for command `scan_skills`: reason.
  return corvantis::err("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

corvantis::Result<std::string> CommandArgs::text(std::string_view key) const {
  return required(key, corvantis::as_string);
}

corvantis::Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  return optional(key, corvantis::as_string);
}

corvantis::Result<bool> CommandArgs::flag(std::string_view key) const {
  auto value = optional(key, [](const json& v) -> corvantis::Result<bool> {
    // Only a JSON boolean is accepted; 1 or "true" is refused.
    if (!v.is_boolean()) return corvantis::invalid_type(v, "a boolean");
    return v.get<bool>();
  });
  if (!value) return corvantis::Error{value.error()};
  // An empty result, with no value given, becomes false.
  return value->value_or(false);
}

corvantis::Result<std::vector<corvantis::CustomFolder>> CommandArgs::folders(std::string_view key) const {
  return required(key, [](const json& v) { return corvantis::folders_from_json(v); });
}

}  // namespace corvantis_lib
