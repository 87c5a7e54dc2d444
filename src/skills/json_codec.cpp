#include "skills/json_codec.h"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "skills/text.h"

namespace corvantis {
namespace {

using nlohmann::json;

// A token that nlohmann's reader would stop at: the ordinal of the key or
// scalar in text order, and why it cannot be read.
struct TokenFault {
  std::size_t token;
  bool in_string;  // else a number beyond the double range
  std::string reason;
};

// The text with every such token made readable (U+FFFD for the faults of a
// string, null for a number), and the faults found.
struct Mended {
  std::string text;
  std::vector<TokenFault> faults;
};

// The UTF-16 unit of a \uXXXX escape whose backslash is at `at`.
std::optional<char16_t> escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const char* end = text.data() + at + 6;
  auto [stop, ec] = std::from_chars(text.data() + at + 2, end, unit, 16);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return static_cast<char16_t>(unit);
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Copies the string token whose opening quote is at `at` and returns where
// it ends; `reason` tells why it is not Unicode text, if it is not.
std::size_t mend_string(std::string_view in, std::size_t at, std::string& out, std::string& reason) {
  std::size_t i = at + 1;
  std::size_t raw = i;  // start of the bytes not yet copied
  auto copy_raw = [&] {
    const std::string_view bytes = in.substr(raw, i - raw);
    if (is_valid_utf8(bytes)) {
      out += bytes;
    } else {
      if (reason.empty()) reason = "invalid UTF-8 in a string";
      out += lossy_utf8(bytes);
    }
  };
  out += '"';
  while (i < in.size() && in[i] != '"') {
    if (in[i] != '\\') {
      ++i;
      continue;
    }
    copy_raw();
    const auto unit = escaped_unit(in, i);
    const auto next = escaped_unit(in, i + 6);
    std::size_t length = 6;
    if (!unit) {
      length = std::min<std::size_t>(2, in.size() - i);  // another escape; the reader judges it
    } else if (is_high_surrogate(*unit) && next && is_low_surrogate(*next)) {
      length = 12;
    } else if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      if (reason.empty()) reason = "lone surrogate `" + std::string(in.substr(i, 6)) + "` in a string";
      out += "\\ufffd";
      i += 6;
      raw = i;
      continue;
    }
    out += in.substr(i, length);
    i += length;
    raw = i;
  }
  copy_raw();
  if (i < in.size()) {
    out += '"';
    ++i;
  }
  return i;
}

// Whether nlohmann would find the number token beyond the double range; read
// in the C locale, as the page's decimal point is always ".".
bool number_overflows(const std::string& number) {
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return std::isinf(::strtod_l(number.c_str(), nullptr, c_locale));
}

// One pass over the tokens; what is not a token is copied unchanged and
// left for the reader to judge.
Mended mend_token_faults(std::string_view in) {
  Mended mended;
  mended.text.reserve(in.size());
  std::size_t token = 0;
  for (std::size_t i = 0; i < in.size();) {
    const char c = in[i];
    if (c == '"') {
      std::string reason;
      i = mend_string(in, i, mended.text, reason);
      if (!reason.empty()) mended.faults.push_back({token, true, std::move(reason)});
      ++token;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = std::min(in.find_first_not_of("0123456789+-.eE", i), in.size());
      const std::string number(in.substr(i, end - i));
      if (number_overflows(number)) {
        mended.faults.push_back({token, false, "number out of range `" + number + "`"});
        mended.text += "null";
      } else {
        mended.text += number;
      }
      i = end;
      ++token;
    } else if (is_ascii_letter(c)) {  // true, false, null, or a word the reader refuses
      std::size_t end = i;
      while (end < in.size() && is_ascii_letter(in[end])) ++end;
      mended.text += in.substr(i, end - i);
      i = end;
      ++token;
    } else {
      mended.text += c;
      ++i;
    }
  }
  return mended;
}

// Builds the value as nlohmann's own DOM parser does, refusing a key that the
// object being built already holds. Only open containers are pointed to, and
// nothing is added to a container while a child of it is open, so the
// pointers stay valid.
//
// Given an isolating depth, a fault at that depth or below marks the value at
// that depth which holds it, and that value is read as a binary value holding
// the first fault's reason once it is complete.
class StrictBuilder {
 public:
  using string_t = json::string_t;

  StrictBuilder() = default;
  StrictBuilder(std::size_t isolate_at, std::vector<TokenFault> faults)
      : isolate_at_(isolate_at), faults_(std::move(faults)) {}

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
    const std::size_t depth = open_.size();  // of the value that follows
    if (!token_read(depth)) return false;
    auto& object = open_.back()->get_ref<json::object_t&>();
    if (auto it = object.find(name); it != object.end()) {
      if (!mark(depth, "duplicate field `" + name + "`")) return false;
      object.erase(it);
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
  // Counts one key or scalar and notes its fault, if it has one. A string
  // above the isolating depth is kept with U+FFFD in place of its faults.
  bool token_read(std::size_t depth) {
    const std::size_t token = tokens_++;
    if (next_fault_ == faults_.size() || faults_[next_fault_].token != token) return true;
    const TokenFault& fault = faults_[next_fault_++];
    if (fault.in_string && isolate_at_ && depth < *isolate_at_) return true;
    return mark(depth, fault.reason);
  }
  // False when a fault at `depth` ends the reading.
  bool mark(std::size_t depth, const std::string& reason) {
    if (!isolate_at_ || depth < *isolate_at_) {
      error_ = reason;
      return false;
    }
    if (!marked_) marked_ = reason;
    return true;
  }
  // The value at the isolating depth is complete.
  void settle(json& value) {
    if (marked_) value = json::binary(json::binary_t::container_type(marked_->begin(), marked_->end()));
    marked_.reset();
  }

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
    const std::size_t depth = open_.size();
    if (!token_read(depth)) return false;
    json* placed = add(std::move(value));
    if (depth == isolate_at_) settle(*placed);
    return true;
  }
  bool open(json&& container) {
    open_.push_back(add(std::move(container)));
    return true;
  }
  bool close() {
    if (open_.size() - 1 == isolate_at_) settle(*open_.back());
    open_.pop_back();
    return true;
  }

  json root_;
  std::vector<json*> open_;
  std::string key_;
  std::string error_;
  std::optional<std::size_t> isolate_at_;
  std::vector<TokenFault> faults_;  // in token order
  std::size_t next_fault_ = 0;
  std::size_t tokens_ = 0;
  std::optional<std::string> marked_;
};

Result<json> parse_with(std::string_view text, StrictBuilder& builder) {
  if (text.starts_with("\xEF\xBB\xBF")) return err("expected value at line 1 column 1");
  if (!json::sax_parse(text.begin(), text.end(), &builder)) {
    return err(builder.error().empty() ? "invalid JSON" : builder.error());
  }
  return std::move(builder.root());
}

Result<std::string> dump(const nlohmann::ordered_json& value, int indent) {
  try {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return err(e.what());
  }
}

}  // namespace

Result<json> parse_json_strict(std::string_view text) {
  StrictBuilder builder;
  return parse_with(text, builder);
}

Result<json> parse_json_isolating(std::string_view text, std::size_t depth) {
  Mended mended = mend_token_faults(text);
  StrictBuilder builder(depth, std::move(mended.faults));
  return parse_with(mended.text, builder);
}

std::optional<std::string> unreadable_reason(const json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  return std::string(bytes.begin(), bytes.end());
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
