// Strict JSON reading and the two written forms, over nlohmann-json.
// Reading refuses what a lenient parser lets through: an object that names a
// key twice, a byte-order mark, and any text but white space around the
// value. A second reader, for the page's calls, keeps such a fault inside the
// value that holds it. The decode helpers word their errors the same way for
// every record ("invalid type: integer `1`, expected struct CustomFolder").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "skills/result.h"

namespace corvantis {

// One JSON value filling the whole text (white space around it allowed).
Result<nlohmann::json> parse_json_strict(std::string_view text);

// The same reading, except that a fault in a value at `depth` (0 is the whole
// value, 1 each member of it, and so on) or below does not fail the text:
// that value is read as a binary value holding the first fault's reason (see
// unreadable_reason), so the rest of the text stays usable. The faults are a
// key given twice, a string that is not Unicode text (a lone surrogate
// escape, bytes that are not UTF-8) and a number beyond the double range.
// Above `depth`, such a string is read with U+FFFD in place of its faults,
// and the other faults fail the text.
Result<nlohmann::json> parse_json_isolating(std::string_view text, std::size_t depth);

// Why parse_json_isolating could not read this value; nothing for a value
// it read. JSON text never gives a binary value, so none is mistaken.
std::optional<std::string> unreadable_reason(const nlohmann::json& value);

// Compact (no white space) and pretty (two-space indent, no final line
// break) text; non-ASCII characters are written as UTF-8. Fails only on a
// string that is not valid UTF-8.
Result<std::string> dump_compact(const nlohmann::ordered_json& value);
Result<std::string> dump_pretty(const nlohmann::ordered_json& value);

// Decode error texts.
Error invalid_type(const nlohmann::json& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error missing_field(std::string_view field);

// Reads `object[field]` as a string or an unsigned 64-bit integer, or fails
// with the decode texts above (a missing key is "missing field `x`").
Result<std::string> string_field(const nlohmann::json& object, std::string_view field);
Result<std::uint64_t> u64_field(const nlohmann::json& object, std::string_view field);
Result<std::string> as_string(const nlohmann::json& value);
Result<std::uint64_t> as_u64(const nlohmann::json& value);

}  // namespace corvantis
