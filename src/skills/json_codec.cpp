#include "skills/json_codec.h"

#include <unordered_set>
#include <vector>

namespace corvantis {
namespace {

using nlohmann::json;

struct DuplicateKey {
  std::string key;
};

Result<std::string> dump(const nlohmann::ordered_json& value, int indent) {
  try {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return err(e.what());
  }
}

}  // namespace

Result<json> parse_json_strict(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return err("expected value at line 1 column 1");
  // Keys seen so far in each object still open, innermost last.
  std::vector<std::unordered_set<std::string>> open;
  auto refuse_duplicates = [&open](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case json::parse_event_t::key:
        if (!open.back().insert(parsed.get_ref<const std::string&>()).second) {
          throw DuplicateKey{parsed.get<std::string>()};
        }
        break;
      case json::parse_event_t::object_end:
        open.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), refuse_duplicates);
  } catch (const DuplicateKey& duplicate) {
    return err("duplicate field `" + duplicate.key + "`");
  } catch (const json::exception& e) {
    return err(e.what());
  }
}

Result<std::string> dump_compact(const nlohmann::ordered_json& value) {
  return dump(value, -1);
}
Result<std::string> dump_pretty(const nlohmann::ordered_json& value) {
  return dump(value, 2);
}

Error invalid_type(const json& found, std::string_view expected) {
  std::string what;
  switch (found.type()) {
    case json::value_t::null:
      what = "null";
      break;
    case json::value_t::boolean:
      what = std::string("boolean `") + (found.get<bool>() ? "true" : "false") + "`";
      break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      what = "integer `" + found.dump() + "`";
      break;
    case json::value_t::number_float:
      what = "floating point `" + found.dump() + "`";
      break;
    case json::value_t::string:
      what = "string " + found.dump();
      break;
    case json::value_t::array:
      what = "sequence";
      break;
    case json::value_t::object:
      what = "map";
      break;
    default:
      what = "value";
      break;
  }
  return err("invalid type: " + what + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return err("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view field) {
  return err("missing field `" + std::string(field) + "`");
}

Result<std::string> as_string(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

Result<std::uint64_t> as_u64(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // Built in memory, a non-negative value may be held as a signed integer.
    if (value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return err("invalid value: integer `" + value.dump() + "`, expected u64");
  }
  return invalid_type(value, "u64");
}

Result<std::string> string_field(const json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end()) return missing_field(field);
  return as_string(*it);
}

Result<std::uint64_t> u64_field(const json& object, std::string_view field) {
  auto it = object.find(field);
  if (it == object.end()) return missing_field(field);
  return as_u64(*it);
}

}  // namespace corvantis
