#include "skills/json_codec.h"

#include <vector>

namespace corvantis {
namespace {

using nlohmann::json;

// Builds the value as nlohmann's own DOM parser does, refusing a key that the
// object being built already holds. Only open containers are pointed to, and
// nothing is added to a container while a child of it is open, so the
// pointers stay valid.
class StrictBuilder {
 public:
  using string_t = json::string_t;

  bool null() { return place(nullptr); }
  bool boolean(bool value) { return place(value); }
  bool number_integer(json::number_integer_t value) { return place(value); }
  bool number_unsigned(json::number_unsigned_t value) { return place(value); }
  bool number_float(json::number_float_t value, const string_t&) { return place(value); }
  bool string(string_t& value) { return place(std::move(value)); }
  bool binary(json::binary_t& value) { return place(json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    auto& object = open_.back()->get_ref<json::object_t&>();
    if (object.find(name) != object.end()) {
      error_ = "duplicate field `" + name + "`";
      return false;
    }
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  json* add(json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.get_ref<json::array_t&>().push_back(std::move(value));
      return &parent.get_ref<json::array_t&>().back();
    }
    auto& object = parent.get_ref<json::object_t&>();
    return &object.emplace(std::move(key_), std::move(value)).first->second;
  }
  bool place(json&& value) {
    add(std::move(value));
    return true;
  }
  bool open(json&& container) {
    open_.push_back(add(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json root_;
  std::vector<json*> open_;
  std::string key_;
  std::string error_;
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
  StrictBuilder builder;
  if (!json::sax_parse(text.begin(), text.end(), &builder)) {
    return err(builder.error().empty() ? "invalid JSON" : builder.error());
  }
  return std::move(builder.root());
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
