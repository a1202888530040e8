/*
 * Reads scan patterns from a built-in name or a JSON file and writes them back as JSON.
 * ReadScanPattern tries the built-in names first, then reads the file. ParseScanPattern hands the
 * text to PatternOf, which checks keys, whole numbers, ranges and ray counts through the helpers.
 * The first failed check throws a Refusal, and ParseScanPattern turns that into the error text.
 * ScanPatternJson writes a pattern in the same key names, so its output parses back.
 */
#include "scanner/scan_pattern_file.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "scanner/scanner_constants.h"

// Kept as JSON text and parsed like any file, so built-ins meet the same checks; rotating-16 casts
// 180 * 16 = 2880 rays a step.
const NamedScanPattern kBuiltInScanPatterns[3] = {
    {"fan",
     R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0, "step_deg": 5}, )"
     R"("elevations": {"count": 36, "first_deg": -90, "step_deg": 5}, "max_range": 16})"},
    {"rotating-16",
     R"({"pattern": "rotating", "elevations": {"count": 16, "first_deg": -15, "step_deg": 2}, )"
     R"("azimuth_samples": 1800, "firings_per_step": 180, "max_range": 100})"},
    {"line-90", R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 50})"},
};

namespace {

using Json = nlohmann::json;

// A JSON file of a pattern is small; a larger one is a mistake, not a pattern.
constexpr std::uintmax_t kMaxPatternFileBytes = 64u << 20;

// Thrown from any check inside PatternOf and caught only in ParseScanPattern, so the first failing
// check ends the parse and its message becomes the error.
struct Refusal {
  std::string message;
};

// The shortest text that reads back to the same double.
std::string Text(double value) {
  // to_chars with no format gives the shortest round-trip form; 32 bytes hold any double's.
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// The message starts with the quoted key, e.g. "max_range" is 0: a scanner needs a range above 0.
[[noreturn]] void Refuse(std::string_view key, const std::string& why) { throw Refusal{Quoted(key) + " " + why}; }

// The object's keys must all be among `known`; each of `needed` must be there.
void CheckKeys(const Json& object, std::string_view where, std::initializer_list<const char*> known,
               std::initializer_list<const char*> needed) {
  // Unknown keys are checked before missing ones, so a misspelled key is reported as unknown
  // rather than its correct spelling being reported missing.
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (const char* k : known) found = found || key == k;
    if (!found) {
      // Nested keys are named by path, e.g. "azimuths.cont" inside the azimuths column.
      const std::string full = where.empty() ? key : std::string(where) + "." + key;
      std::string list;
      for (const char* k : known) list += (list.empty() ? "" : ", ") + Quoted(k);
      Refuse(full, "is not a key of this pattern (its keys: " + list + ")");
    }
  }
  for (const char* k : needed)
    if (!object.contains(k)) Refuse(where.empty() ? k : std::string(where) + "." + k, "is missing");
}

std::string Shown(const Json& value) {
  const std::string text = value.dump();
  // Values over 40 characters are cut to 37 plus "...", so a message never quotes a whole large
  // array.
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Only JSON integers pass: 72.0 is stored as a float and is refused. Unsigned values are compared
// as unsigned so a huge one cannot wrap when read as long long; once in range, the final read is
// exact.
int WholeNumber(const Json& object, const char* key, std::string_view where, int low, int high) {
  const Json& value = object.at(key);
  const std::string full = where.empty() ? key : std::string(where) + "." + key;
  const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (!value.is_number_integer()) Refuse(full, "is " + Shown(value) + ", not " + range);
  const bool fits = value.is_number_unsigned()
                        ? value.get<unsigned long long>() <= static_cast<unsigned long long>(high) &&
                              value.get<unsigned long long>() >= static_cast<unsigned long long>(low)
                        : value.get<long long>() >= low && value.get<long long>() <= high;
  if (!fits) Refuse(full, "is " + Shown(value) + ", not " + range);
  return static_cast<int>(value.get<long long>());
}

double Number(const Json& value, const std::string& key, double low, double high) {
  // The finiteness test comes first because comparisons with NaN are all false and would let it
  // through the bounds.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < low ||
      value.get<double>() > high)
    Refuse(key, "is " + Shown(value) + ", not a number from " + Text(low) + " to " + Text(high));
  return value.get<double>();
}

// A column needs all three keys. The step may span the whole range either way, e.g. -720 to 720
// for azimuths, and then the last angle must also land in range.
AngleColumn Column(const Json& document, const char* key, double low, double high) {
  const Json& object = document.at(key);
  if (!object.is_object()) Refuse(key, "is " + Shown(object) + ", not an object with count, first_deg and step_deg");
  CheckKeys(object, key, {"count", "first_deg", "step_deg"}, {"count", "first_deg", "step_deg"});
  AngleColumn column;
  column.count = WholeNumber(object, "count", key, 1, kMaxRaysPerStep);
  const std::string where = key;
  column.first_deg = Number(object.at("first_deg"), where + ".first_deg", low, high);
  column.step_deg = Number(object.at("step_deg"), where + ".step_deg", -(high - low), high - low);
  // Default elevations: -90 + 35 * 5 = 85, inside -90 to 90; a count of 38 would reach 95 and be
  // refused.
  const double last = column.first_deg + (column.count - 1) * column.step_deg;
  // The 1e-9 slack lets a last angle that lands on the bound only up to rounding pass.
  if (!(last >= low - 1e-9 && last <= high + 1e-9)) {
    Refuse(where + ".step_deg", "takes the last angle to " + Text(last) + " degrees, outside " + Text(low) + " to " +
                                    Text(high));
  }
  return column;
}

// Elevations of a column, listed in degrees.
std::vector<double> Listed(const AngleColumn& column) {
  std::vector<double> list;
  // Each elevation comes from one multiplication, unlike the fan's repeated addition in
  // scan_pattern.cpp.
  for (int c = 0; c < column.count; ++c) list.push_back(column.first_deg + c * column.step_deg);
  return list;
}

// Products are taken in long long so that two large counts cannot overflow int before the limit is
// checked.
void CheckRayCount(const ScanPattern& pattern, const char* what) {
  long long rays = 0;
  switch (pattern.kind) {
    case ScanPatternKind::kFan:
      rays = static_cast<long long>(pattern.azimuths.count) * pattern.elevations.count;
      break;
    case ScanPatternKind::kRotating:
      rays = static_cast<long long>(pattern.firings_per_step) * static_cast<long long>(pattern.channel_elevations_deg.size());
      break;
    case ScanPatternKind::kLine:
      rays = pattern.samples;
      break;
  }
  if (rays > kMaxRaysPerStep)
    throw Refusal{std::string(what) + " make " + std::to_string(rays) + " rays a step, more than " +
                  std::to_string(kMaxRaysPerStep)};
}

ScanPattern PatternOf(const Json& document) {
  // Checks run in order: one object, a "pattern" key, the kind's keys, its fields, then the shared
  // max_range and min_range.
  if (!document.is_object()) throw Refusal{"the pattern must be one JSON object, not " + std::string(document.type_name())};
  if (!document.contains("pattern")) Refuse("pattern", "is missing (\"fan\", \"rotating\" or \"line\")");
  const Json& kind = document.at("pattern");
  ScanPattern pattern;
  // Comparing the JSON value with a string matches only a JSON string, so a kind such as 3 or null
  // falls through to the final refusal.
  if (kind == "fan") {
    CheckKeys(document, "", {"pattern", "azimuths", "elevations", "max_range", "min_range"},
              {"azimuths", "elevations", "max_range"});
    pattern.kind = ScanPatternKind::kFan;
    pattern.azimuths = Column(document, "azimuths", -360, 360);
    pattern.elevations = Column(document, "elevations", -90, 90);
    CheckRayCount(pattern, "\"azimuths.count\" x \"elevations.count\"");
  } else if (kind == "rotating") {
    CheckKeys(document, "",
              {"pattern", "elevations_deg", "elevations", "azimuth_samples", "firings_per_step", "max_range", "min_range"},
              {"azimuth_samples", "firings_per_step", "max_range"});
    pattern.kind = ScanPatternKind::kRotating;
    // The two forms are equal in presence when both are given or neither is, and both cases are
    // refused.
    if (document.contains("elevations_deg") == document.contains("elevations"))
      Refuse("elevations_deg", "or \"elevations\" must be given, and only one of them");
    if (document.contains("elevations_deg")) {
      const Json& list = document.at("elevations_deg");
      // An empty list would give a scanner with no channels and so no rays.
      if (!list.is_array() || list.empty() || list.size() > static_cast<std::size_t>(kMaxRaysPerStep))
        Refuse("elevations_deg", "is " + Shown(list) + ", not a list of 1 to 1000000 elevations in degrees");
      for (std::size_t c = 0; c < list.size(); ++c)
        pattern.channel_elevations_deg.push_back(Number(list[c], "elevations_deg[" + std::to_string(c) + "]", -90, 90));
    } else {
      // The column form becomes the same list of degrees as elevations_deg.
      pattern.channel_elevations_deg = Listed(Column(document, "elevations", -90, 90));
    }
    pattern.azimuth_samples = WholeNumber(document, "azimuth_samples", "", 1, kMaxRaysPerStep);
    pattern.firings_per_step = WholeNumber(document, "firings_per_step", "", 1, kMaxRaysPerStep);
    CheckRayCount(pattern, "\"firings_per_step\" x the channels");
  } else if (kind == "line") {
    CheckKeys(document, "", {"pattern", "samples", "swath_deg", "max_range", "min_range"},
              {"samples", "swath_deg", "max_range"});
    pattern.kind = ScanPatternKind::kLine;
    // At least 2, since the line's scan angle divides by samples - 1.
    pattern.samples = WholeNumber(document, "samples", "", 2, kMaxRaysPerStep);
    pattern.swath_deg = Number(document.at("swath_deg"), "swath_deg", 0, 360);
  } else {
    Refuse("pattern", "is " + Shown(kind) + ", not \"fan\", \"rotating\" or \"line\"");
  }
  // max_range is a needed key of every kind, so it is present here. The bound check allows 0, and
  // a separate test refuses it with its own message.
  pattern.max_range = Number(document.at("max_range"), "max_range", 0, kLongestRange);
  if (!(pattern.max_range > 0)) Refuse("max_range", "is 0: a scanner needs a range above 0");
  // min_range is optional and keeps ScanPattern's 0 when absent.
  if (document.contains("min_range")) {
    pattern.min_range = Number(document.at("min_range"), "min_range", 0, kLongestRange);
    if (!(pattern.min_range < pattern.max_range)) Refuse("min_range", "must be less than \"max_range\"");
  }
  return pattern;
}

std::string ColumnJson(const AngleColumn& column) {
  return "{\"count\": " + std::to_string(column.count) + ", \"first_deg\": " + Text(column.first_deg) +
         ", \"step_deg\": " + Text(column.step_deg) + "}";
}

}  // namespace

// The parse error is dropped: an unknown name and a built-in that fails to parse both return
// false.
bool BuiltInScanPattern(std::string_view name, ScanPattern* pattern) {
  for (const auto& built_in : kBuiltInScanPatterns) {
    if (name != built_in.name) continue;
    std::string error;
    return ParseScanPattern(built_in.json, pattern, &error);
  }
  return false;
}

// *pattern is assigned only after PatternOf returns, so a failed parse leaves it as it was.
bool ParseScanPattern(std::string_view text, ScanPattern* pattern, std::string* error) {
  try {
    *pattern = PatternOf(Json::parse(text));
    return true;
  } catch (const Json::exception& e) {
    // parse_error, and out_of_range for a number too large for a double.
    *error = "not valid JSON: " + std::string(e.what());
  } catch (const Refusal& refusal) {
    *error = refusal.message;
  }
  return false;
}

bool ReadScanPattern(const std::string& name_or_file, ScanPattern* pattern, std::string* error) {
  // A name is tried before a path, so a file called "fan" in the working directory is read as the
  // built-in fan.
  if (BuiltInScanPattern(name_or_file, pattern)) return true;
  std::error_code failed;
  // The error_code form reports a missing path as false instead of throwing.
  if (!std::filesystem::is_regular_file(name_or_file, failed)) {
    std::string names;
    for (const auto& built_in : kBuiltInScanPatterns) names += (names.empty() ? "" : ", ") + std::string(built_in.name);
    *error = "\"" + name_or_file + "\" is neither a built-in pattern (" + names + ") nor a JSON file";
    return false;
  }
  std::ifstream in(name_or_file, std::ios::binary);
  std::ostringstream all;
  // On error, file_size returns the largest uintmax_t, which exceeds the limit, so nothing is read
  // and the check below reports it. An oversized file is likewise left unread.
  if (std::filesystem::file_size(name_or_file, failed) <= kMaxPatternFileBytes) all << in.rdbuf();
  // An empty file falls into the same message as an unreadable or oversized one.
  if (!in || failed || all.str().empty()) {
    *error = name_or_file + ": cannot read the pattern file (or it is empty or larger than 64 MB)";
    return false;
  }
  // The path is prefixed so the message names the file whose key was refused.
  if (!ParseScanPattern(all.str(), pattern, error)) {
    *error = name_or_file + ": " + *error;
    return false;
  }
  return true;
}

// Writes every field ParseScanPattern reads, min_range included, with shortest round-trip numbers.
// A rotating pattern given as an elevations column comes back as the listed elevations_deg.
std::string ScanPatternJson(const ScanPattern& pattern) {
  std::string text;
  switch (pattern.kind) {
    case ScanPatternKind::kFan:
      text = "{\"pattern\": \"fan\", \"azimuths\": " + ColumnJson(pattern.azimuths) +
             ", \"elevations\": " + ColumnJson(pattern.elevations);
      break;
    case ScanPatternKind::kRotating: {
      text = "{\"pattern\": \"rotating\", \"elevations_deg\": [";
      for (std::size_t c = 0; c < pattern.channel_elevations_deg.size(); ++c)
        text += (c == 0 ? "" : ", ") + Text(pattern.channel_elevations_deg[c]);
      text += "], \"azimuth_samples\": " + std::to_string(pattern.azimuth_samples) +
              ", \"firings_per_step\": " + std::to_string(pattern.firings_per_step);
      break;
    }
    case ScanPatternKind::kLine:
      text = "{\"pattern\": \"line\", \"samples\": " + std::to_string(pattern.samples) +
             ", \"swath_deg\": " + Text(pattern.swath_deg);
      break;
  }
  return text + ", \"max_range\": " + Text(pattern.max_range) + ", \"min_range\": " + Text(pattern.min_range) + "}";
}
