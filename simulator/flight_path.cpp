/*
 * Reads and writes the text form of flight paths. ReadFlightPathFile checks that the file exists,
 * is a regular file and is within the size limit, reads all of it and passes it to
 * ParseFlightPath. That parser splits the text on '\n', splits lines on blanks, skips blank and
 * comment lines and converts each field with PathCoordinate. On any refusal *waypoints is left as
 * it was and *error names the file and line. Writing turns waypoints back into text with
 * ShortestNumber, so reading it back gives the same doubles, and goes through a temporary file
 * renamed over the target.
 */
#include "simulator/flight_path.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "simulator/simulator_constants.h"

namespace {

// A path file is refused beyond this size, as a key file is: 100,000 waypoints take a few MB.
constexpr std::uintmax_t kMaxPathFileBytes = 64u << 20;
// Indexed by the field's position, for the error message.
constexpr const char* kFieldNames[] = {"x", "y", "z"};

// '\r' counts as blank, so lines ending in "\r\n" parse; '\n' is absent because lines are split on
// it before this is used.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The line's blank-separated fields.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  // Skips a run of blanks, then takes the run of other characters; a trailing run of blanks leaves
  // at equal to begin and adds no empty field.
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const size_t begin = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > begin) fields.push_back(line.substr(begin, at - begin));
  }
  return fields;
}

// Shown in a message: at most 40 characters, control characters as "?".
std::string Shown(std::string_view text) {
  std::string shown;
  // The cast keeps bytes of 0x80 and above, negative where char is signed, from being taken as
  // control characters. A 50-character field shows its first 40 followed by ...".
  for (const char c : text.substr(0, 40)) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return "\"" + shown + (text.size() > 40 ? "...\"" : "\"");
}

}  // namespace

std::optional<double> PathCoordinate(std::string_view text) {
  // from_chars takes no leading '+', so one is dropped here; "+-5" is refused rather than read as
  // -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  // Keeps out words that from_chars would take, such as "inf" or "nan"; "-inf" and "-nan" pass
  // this test but fail isfinite below.
  if (text.empty() || !(text.front() == '-' || text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
    return std::nullopt;
  double value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be used, so "1.5x" is refused; a value too large for a double comes back
  // as an error status.
  if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      std::fabs(value) > kPathCoordinateLimit)
    return std::nullopt;
  return value;
}

bool ParseFlightPath(std::vector<Waypoint>* waypoints, std::string* error, std::string_view text,
                     const std::string& name) {
  std::vector<Waypoint> parsed;
  long line_number = 0;
  // A last line without '\n' ends at the text's end; a text ending in '\n' adds no empty line
  // after it.
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    ++line_number;
    const auto fields = Fields(line);
    // Fields are never empty, so front() is safe; only a first field starting with '#' makes a
    // comment, and a '#' after the first field is just a bad number.
    if (fields.empty() || fields.front().front() == '#') continue;
    const std::string where = name + ":" + std::to_string(line_number) + ": ";
    if (fields.size() != 3) {
      *error = where + "a waypoint is three numbers \"x y z\"; this line has " + std::to_string(fields.size()) +
               " field" + (fields.size() == 1 ? "" : "s");
      return false;
    }
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      const auto value = PathCoordinate(fields[k]);
      if (!value) {
        *error = where + "field " + std::to_string(k + 1) + " (" + kFieldNames[k] + "): " + Shown(fields[k]) +
                 " is not a number from -1000 to 1000";
        return false;
      }
      xyz[k] = *value;
    }
    // Checked before the push: exactly kMaxWaypoints waypoints are accepted, and the error names
    // the line of the first one over.
    if (static_cast<long>(parsed.size()) == kMaxWaypoints) {
      *error = where + "more than " + std::to_string(kMaxWaypoints) + " waypoints";
      return false;
    }
    parsed.push_back({xyz[0], xyz[1], xyz[2]});
  }
  if (parsed.empty()) {
    *error = name + ": no waypoints (one a line: x y z)";
    return false;
  }
  *waypoints = std::move(parsed);
  return true;
}

bool ReadFlightPathFile(std::vector<Waypoint>* waypoints, std::string* error, const std::string& path) {
  std::error_code code;
  const auto status = std::filesystem::status(path, code);
  if (code || !std::filesystem::exists(status)) {
    *error = path + ": no such file";
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    *error = path + ": not a regular file";
    return false;
  }
  // On error file_size returns the largest uintmax_t, which already exceeds the limit; either way
  // the file is refused.
  if (std::filesystem::file_size(path, code) > kMaxPathFileBytes || code) {
    *error = path + ": larger than 64 MB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  if (in) all << in.rdbuf();
  // !in covers a file that could not be opened as well as a failed read.
  if (!in || in.bad()) {
    *error = path + ": cannot be read";
    return false;
  }
  return ParseFlightPath(waypoints, error, all.str(), path);
}

std::string ShortestNumber(double value) {
  char text[64];
  // to_chars with no format gives the shortest text that reads back to the same double: 0.1 gives
  // "0.1".
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string FlightPathText(const std::vector<Waypoint>& waypoints, const std::string& heading) {
  // Written as a '#' line so that ParseFlightPath skips it when the file is read back.
  std::string text = heading.empty() ? "" : "# " + heading + "\n";
  for (const Waypoint& w : waypoints)
    text += ShortestNumber(w.x) + " " + ShortestNumber(w.y) + " " + ShortestNumber(w.z) + "\n";
  return text;
}

std::string WaypointText(const Waypoint& waypoint) {
  char text[128];
  // %g keeps six significant digits, so this text is for messages and need not read back to the
  // same value.
  std::snprintf(text, sizeof text, "(%g, %g, %g)", waypoint.x, waypoint.y, waypoint.z);
  return text;
}

bool WriteFlightPathFile(const char* name, const std::vector<Waypoint>& waypoints, const std::string& heading) {
  const std::string text = FlightPathText(waypoints, heading);
  const std::string temporary = std::string(name) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot create %s: %s\n", name, std::strerror(errno));
    return false;
  }
  // Cleared so that a failure that sets no errno prints "write failed" rather than a stale reason.
  errno = 0;
  bool done = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  // fclose comes first in the && so the file is closed even after a failed write.
  done = std::fclose(file) == 0 && done;
  // Renamed only when wholly written and closed, so `name` holds either its old content or the
  // whole new text.
  done = done && std::rename(temporary.c_str(), name) == 0;
  if (!done) {
    const int error = errno;
    std::fprintf(stderr, "cannot write %s: %s\n", name, error != 0 ? std::strerror(error) : "write failed");
    std::remove(temporary.c_str());
  }
  return done;
}
