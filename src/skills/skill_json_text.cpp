/*
 * Writes DiscoveredSkill lists straight into JSON text and reads back only that exact form.
 * append_json_string checks UTF-8 first, then copies runs of plain bytes and escapes quotes,
 * backslashes and bytes below 0x20. append_skill writes the nine keys in a fixed order, and
 * append_skills_json_text wraps the records in brackets. WrittenJsonReader consumes its
 * string_view from the front: skills calls skill, which alternates literal with string and u64, so
 * any byte out of place, even a space, makes it answer false or nothing.
 */
#include "skills/skill_json_text.h"

#include <charconv>

#include "skills/text.h"

namespace corvantis {
namespace {

// Lowercase digits only, the same set hex_value accepts when reading.
constexpr char kHex[] = "0123456789abcdef";

// 24 bytes hold the 20 decimal digits of the largest 64-bit value, so to_chars always fits.
void append_u64(std::string& out, std::uint64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// ok turns false at the first invalid string and && then skips later string writes, but keys and
// numbers are still appended, so `out` is left partial.
bool append_skill(std::string& out, const DiscoveredSkill& skill) {
  bool ok = true;
  auto text = [&](std::string_view key, const std::string& value) {
    out += key;
    ok = ok && append_json_string(out, value);
  };
  text("{\"id\":", skill.id);
  text(",\"name\":", skill.name);
  text(",\"description\":", skill.description);
  text(",\"version\":", skill.version);
  out += ",\"tools\":[";
  for (size_t i = 0; i < skill.tools.size(); ++i) {
    if (i > 0) out += ',';
    ok = ok && append_json_string(out, skill.tools[i]);
  }
  out += ']';
  text(",\"path\":", skill.path);
  out += ",\"mtime_ms\":";
  append_u64(out, skill.mtime_ms);
  out += ",\"size_bytes\":";
  append_u64(out, skill.size_bytes);
  text(",\"content\":", skill.content);
  out += '}';
  return ok;
}

// Uppercase hex is refused, since the writer never produces it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  out += '"';
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes 0x20 and above, every UTF-8 lead and continuation byte included, stay in the current
    // run; only the escaped cases end it.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flush the pending run before the escape, then start the next run just after this byte.
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
    }
  }
  // The tail after the last escape, or the whole text when nothing needed escaping.
  out.append(text, run, text.size() - run);
  out += '"';
  return true;
}

Status append_skills_json_text(std::string& out, const std::vector<DiscoveredSkill>& skills) {
  out += '[';
  for (size_t i = 0; i < skills.size(); ++i) {
    if (i > 0) out += ',';
    // On failure `out` keeps the brackets and records written so far; the caller must discard it.
    if (!append_skill(out, skills[i])) return err("a skill record holds text that is not valid UTF-8");
  }
  out += ']';
  return {};
}

bool WrittenJsonReader::literal(std::string_view expected) {
  // Exact byte match; no white space is skipped before the expected text.
  if (!text_.starts_with(expected)) return false;
  text_.remove_prefix(expected.size());
  return true;
}

bool WrittenJsonReader::at_end() const {
  return text_.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

bool WrittenJsonReader::string(std::string& out) {
  if (!literal("\"")) return false;
  out.clear();
  size_t i = 0;
  size_t run = 0;
  for (;;) {
    if (i >= text_.size()) return false;
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '"') break;
    if (c < 0x20) return false;  // not JSON; the general reader says why
    if (c != '\\') {
      ++i;
      continue;
    }
    out.append(text_, run, i - run);
    // A backslash as the last byte means the text was cut short.
    if (i + 1 >= text_.size()) return false;
    switch (text_[i + 1]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        // Only the writer's own form, a control character.
        if (i + 5 >= text_.size() || text_[i + 2] != '0' || text_[i + 3] != '0') return false;
        const int high = hex_value(text_[i + 4]);
        const int low = hex_value(text_[i + 5]);
        if (high < 0 || high > 1 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 4;
        break;
      }
      default:
        return false;
    }
    i += 2;
    run = i;
  }
  out.append(text_, run, i - run);
  // The + 1 also consumes the closing quote.
  text_.remove_prefix(i + 1);
  // Raw bytes copied from the runs are checked only here, on the decoded whole.
  return is_valid_utf8(out);
}

bool WrittenJsonReader::u64(std::uint64_t& out) {
  // Plain decimal digits, no leading zero, within 64 bits.
  if (text_.empty() || text_[0] < '0' || text_[0] > '9') return false;
  // "0" alone or before a non-digit is accepted; "07" is not.
  if (text_[0] == '0' && text_.size() > 1 && text_[1] >= '0' && text_[1] <= '9') return false;
  // Above 2^64-1 from_chars reports result_out_of_range, so the number is refused rather than
  // wrapped.
  auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), out);
  if (ec != std::errc()) return false;
  const size_t used = static_cast<size_t>(end - text_.data());
  // A fraction or exponent would make it a JSON float, which the writer never writes for these
  // fields.
  if (used < text_.size() && (text_[used] == '.' || text_[used] == 'e' || text_[used] == 'E')) return false;
  text_.remove_prefix(used);
  return true;
}

// Fields are filled in place as they are read, so after false `out` may hold part of a record.
bool WrittenJsonReader::skill(DiscoveredSkill& out) {
  if (!literal("{\"id\":") || !string(out.id) || !literal(",\"name\":") || !string(out.name) ||
      !literal(",\"description\":") || !string(out.description) || !literal(",\"version\":") ||
      !string(out.version) || !literal(",\"tools\":["))
    return false;
  out.tools.clear();
  if (!literal("]")) {
    do {
      if (!string(out.tools.emplace_back())) return false;
    } while (literal(","));
    if (!literal("]")) return false;
  }
  return literal(",\"path\":") && string(out.path) && literal(",\"mtime_ms\":") && u64(out.mtime_ms) &&
         literal(",\"size_bytes\":") && u64(out.size_bytes) && literal(",\"content\":") && string(out.content) &&
         literal("}");
}

// Leaves text_ just after the closing bracket; the caller uses at_end to refuse trailing text.
std::optional<std::vector<DiscoveredSkill>> WrittenJsonReader::skills() {
  if (!literal("[")) return std::nullopt;
  std::vector<DiscoveredSkill> out;
  if (literal("]")) return out;
  do {
    if (!skill(out.emplace_back())) return std::nullopt;
  } while (literal(","));
  if (!literal("]")) return std::nullopt;
  return out;
}

}  // namespace corvantis
