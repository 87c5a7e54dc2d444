// Reads a ZIP archive with an independent reader (Python's zipfile), so tests
// check what any unzip tool would see rather than what our writer meant:
// names, methods, modes, times, extra fields, contents and CRCs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace corvantis::testing {

// {"entries": [{"name", "method", "mode", "system", "date_time": [y,m,d,h,mi,s],
//   "extra", "local_extra", "utf8_flag", "size", "content" (hex)}...], "bad": first bad CRC or null}
// or {"error": text} when the archive cannot be read.
inline nlohmann::json inspect_zip(const std::filesystem::path& archive) {
  static const char* kScript = R"PY(
import json, struct, sys, zipfile
try:
    z = zipfile.ZipFile(sys.argv[1])
    entries = []
    with open(sys.argv[1], "rb") as raw:
        for i in z.infolist():
            raw.seek(i.header_offset)
            header = raw.read(30)
            name_len, extra_len = struct.unpack("<HH", header[26:30])
            entries.append(dict(name=i.filename, method=i.compress_type, mode=i.external_attr >> 16,
                                system=i.create_system, date_time=list(i.date_time), extra=i.extra.hex(),
                                local_extra=extra_len, utf8_flag=bool(i.flag_bits & 0x800),
                                size=i.file_size, content=z.read(i).hex()))
    print(json.dumps(dict(entries=entries, bad=z.testzip())))
except Exception as e:
    print(json.dumps(dict(error=str(e))))
)PY";
  auto script = std::filesystem::temp_directory_path() / ("corvantis-zip-inspect-" + std::to_string(::getpid()) + ".py");
  std::ofstream(script) << kScript;
  std::string command = "python3 '" + script.string() + "' '" + archive.string() + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(script);
  auto parsed = nlohmann::json::parse(out, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json{{"error", "no output: " + out}} : parsed;
}

// The hex form inspect_zip gives contents in.
inline std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace corvantis::testing
