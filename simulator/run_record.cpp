#include "simulator/run_record.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "scanner/scan_pattern_file.h"
#include "simulator/run_options.h"

#ifndef ZORVIK_VERSION
#error "ZORVIK_VERSION must name the project's version"
#endif

namespace {

constexpr const char* kRunRecordName = "run.json";
constexpr const char* kRunRecordTemporary = "run.json.tmp";

// Shortest text that reads back as the same double; finite values only (the options refuse the
// rest). Locale-independent, unlike printf.
std::string Number(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string RunRecordText(const RunOptions& options, const double* start) {
  std::string text = "{\n";
  text += "  \"program\": \"zorvik\",\n";
  text += "  \"version\": " + JsonString(ZORVIK_VERSION) + ",\n";
  text += "  \"seed\": " + (options.seed ? std::to_string(*options.seed) : std::string("null")) + ",\n";
  text += "  \"trees\": " + std::to_string(options.trees) + ",\n";
  text += "  \"rocks\": " + std::to_string(options.rocks) + ",\n";
  text += "  \"range_noise\": " + Number(options.range_noise) + ",\n";
  text += "  \"dropout\": " + Number(options.dropout) + ",\n";
  text += "  \"frames\": " + (options.frames ? std::to_string(*options.frames) : std::string("null")) + ",\n";
  text += "  \"keys\": " + (options.keys ? JsonString(*options.keys) : std::string("null")) + ",\n";
  // Written only for a run that chose its pattern: a run.json without it means the default fan.
  if (options.scanner) text += "  \"scanner\": " + ScanPatternJson(*options.scanner) + ",\n";
  // Written only when -threads was given: the output is the same for any number of threads.
  if (options.threads) text += "  \"threads\": " + std::to_string(*options.threads) + ",\n";
  text += "  \"start\": [" + Number(start[0]) + ", " + Number(start[1]) + ", " + Number(start[2]) + "]\n";
  return text + "}\n";
}

bool WriteRunRecord(const RunOptions& options, const double* start) {
  const std::string text = RunRecordText(options, start);
  FILE* file = std::fopen(kRunRecordTemporary, "w");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot create %s: %s\n", kRunRecordName, std::strerror(errno));
    return false;
  }
  errno = 0;
  bool done = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  done = std::fclose(file) == 0 && done;
  done = done && std::rename(kRunRecordTemporary, kRunRecordName) == 0;
  if (!done) {
    const int error = errno;
    std::fprintf(stderr, "cannot write %s: %s\n", kRunRecordName, error != 0 ? std::strerror(error) : "write failed");
    std::remove(kRunRecordTemporary);
  }
  return done;
}
