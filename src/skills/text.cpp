/*
 * Turns bytes and paths into UTF-8 text and reads whole files as UTF-8. Validation skips runs of
 * ASCII eight bytes at a time and hands other bytes to ICU's U8_NEXT, which gives a negative code
 * point for ill-formed input. lossy_utf8 and path_text build on that check. Lower-casing takes an
 * ASCII fast path before ICU's root-locale mapping. Trimming steps forward and backward by code
 * point. The file readers fill a buffer sized from fstat and validate only once the whole content
 * is read.
 */
#include "skills/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace corvantis {

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  int64_t i = 0;
  while (i < length) {
    // Skill files are mostly ASCII: eight bytes at a time while no high bit is set.
    while (i + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, s + i, sizeof word);
      // The mask tests the high bit of each of the eight bytes; memcpy avoids an unaligned load.
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= length) break;
    // A single ASCII byte left after the word loop stops is stepped over without ICU.
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid input is copied unchanged and skips the slower rebuild below.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  std::string out;
  // A few bytes of slack, since each replacement can grow one input byte into three.
  out.reserve(bytes.size() + 8);
  int64_t i = 0;
  while (i < length) {
    int64_t start = i;
    UChar32 c;
    // U8_NEXT moves i past one maximal ill-formed subpart, so each such subpart yields exactly one
    // U+FFFD.
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

std::optional<std::string> utf8_text(const std::filesystem::path& path) {
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

std::optional<std::filesystem::path> last_component(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> last;
  // relative_path drops the root, so "/" yields no parts. The empty part left by a trailing
  // separator is skipped.
  for (const auto& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    last = part;
  }
  // A last component of ".." (e.g. "a/..") names no folder by itself, so nothing is returned.
  if (last && *last == "..") return std::nullopt;
  return last;
}

std::string unicode_lower(std::string_view utf8) {
  bool ascii = true;
  // Pure ASCII text is lowered byte by byte without going through ICU.
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(utf8);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  int64_t begin = 0;
  while (begin < length) {
    int64_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    // An ill-formed byte stops the trim, so bad bytes at the ends are kept.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    begin = next;
  }
  // The backward step of ICU counts in 32 bits; look at no more than the
  // last 2 GiB, far beyond any line this trims.
  const int64_t window_start = std::max<int64_t>(begin, length - INT32_MAX);
  const uint8_t* window = s + window_start;
  int32_t end = static_cast<int32_t>(length - window_start);
  while (end > 0) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(window, 0, previous, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = previous;
  }
  // The window offset is added back, so the result spans from begin to window_start + end.
  return text.substr(begin, static_cast<size_t>(window_start + end - begin));
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string os_error_text(int errno_value) {
  return std::strerror(errno_value);
}

std::string os_error_text(const std::error_code& ec) {
  return ec.message();
}

Result<std::string> read_utf8_fd(int fd, std::uint64_t size_hint) {
  // One byte more than the size the caller expects, so that one read sees
  // the end of a file of that size; a file that grew meanwhile is read on.
  std::string bytes(size_hint > 0 ? static_cast<size_t>(size_hint) + 1 : 65536, '\0');
  size_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, bytes.data() + total, bytes.size() - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(os_error_text(errno));
    }
    total += static_cast<size_t>(n);
    // Stopping here spares the zero-length read that would only confirm the end.
    if (size_hint > 0 && total == size_hint) break;
    // A full buffer doubles, so a file that grew since fstat is still read whole.
    if (total == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  bytes.resize(total);
  // Validation comes after the whole read, so a multi-byte character split across reads is never
  // misjudged.
  if (!is_valid_utf8(bytes)) return err(std::string(kInvalidUtf8Text));
  return bytes;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(os_error_text(errno));
  struct stat st {};
  auto text =
      read_utf8_fd(fd, ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
  ::close(fd);
  return text;
}

}  // namespace corvantis
