/*
 * Parses zorvik's own command-line options into a RunOptions and removes them from argv, so the
 * window layer sees only its own options. TakeRunOptions walks argv once. It passes window options
 * through with their values, reading -frames and -keys on the way, and hands each of zorvik's
 * names to TakeValue, which parses into a scratch RunOptions. Checks that span several options
 * come next; only then are argv and *options written, so a refusal leaves both as they were.
 */
#include "simulator/run_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "scanner/scan_pattern_file.h"
#include "world/objects_file.h"
#include "simulator/helicopter.h"
#include "simulator/simulator_constants.h"

// Null-terminated so it can be walked without a count; TakeValue's last else branch relies on
// -dropout being the only name here that no earlier branch matches.
const char* const kRunOptionNames[] = {"-seed",   "-trees", "-rocks",  "-range-noise", "-dropout",
                                       "-scanner", "-path",  "-survey", "-threads",
                                       "-objects", "-terrain", "-start", nullptr};

namespace {

// What -h prints, beside the names so that the two change together.
constexpr const char* kHelpLines[][2] = {
    {"-seed N", "the world of srand(N), N a whole number from 0 to 4294967295 (default: rand unseeded)"},
    {"-trees N", "number of trees (default 100); trees and rocks each need a terrain vertex of 1089"},
    {"-rocks N", "number of rocks (default 150)"},
    {"-range-noise SIGMA", "Gaussian noise of standard deviation SIGMA (0 or more) on every return's range"},
    {"-dropout P", "each return lost with probability P (0 up to, not including, 1) and logged as a miss"},
    {"-scanner NAME|FILE", "the scan pattern: fan (the default), rotating-16, line-90, or a JSON file of one"},
    {"-path FILE", "the autopilot flies the waypoints of FILE, one a line \"x y z\"; not with -keys"},
    {"-survey SURVEY", "SURVEY = X0,Y0,X1,Y1,HEIGHT,SPACING: the autopilot flies lines along x, SPACING apart"},
    {"-threads N", "threads for the ray tests, 1 to 256 (default: the processors at hand); same output for any N"},
    {"-objects FILE.json", "meshes placed in the world, listed in FILE.json (see the README); objects.txt lists them"},
    {"-terrain FILE", "the terrain is the elevation raster FILE (any format GDAL reads); no trees or rocks unless asked"},
    {"-start X,Y,Z[,HEADING]", "the helicopter starts at (X, Y, Z), heading HEADING degrees from +x (default 0.57)"},
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Plain digits only: the first-character test refuses a sign, a space or empty text, and the end
// test refuses trailing text. With highest 4294967295, "7" gives 7, while "4294967296", "+7" and
// "7x" give nullopt.
std::optional<unsigned long long> WholeNumber(std::string_view text, unsigned long long highest) {
  unsigned long long value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || value > highest) return std::nullopt;
  return value;
}

// A plain decimal or exponent form such as 0.05, .5 or 5e-2; no sign, no inf or nan.
std::optional<double> NonNegativeNumber(std::string_view text) {
  // The first-character test keeps out the "-", "inf" and "nan" that from_chars would accept;
  // 1e999 fails as out of range.
  if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9'))) return std::nullopt;
  double value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The window layer refuses key files over 64 MB; such a file is not read here either.
constexpr std::uintmax_t kMaxKeyFileBytes = 64u << 20;

bool ReadWholeFile(std::string* text, const std::string& path) {
  std::error_code error;
  // A missing path or one that is not a regular file is refused; a failing file_size returns the
  // largest uintmax_t, which also exceeds the limit.
  if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > kMaxKeyFileBytes)
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return false;
  *text = all.str();
  return true;
}

// X,Y,Z or X,Y,Z,HEADING: coordinates as a path's, HEADING degrees within +-180.
bool ParseStart(StartPose* start, std::string_view text) {
  // Each comma-separated piece must pass PathCoordinate. "3,4,10" sets x 3, y 4 and z 10 with no
  // heading; "3,4,10,90" also sets heading 90; "3,4", five pieces or a heading of 200 are refused,
  // leaving *start untouched.
  std::vector<double> values;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::optional<double> value = PathCoordinate(text.substr(0, comma));
    if (!value) return false;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (values.size() != 3 && values.size() != 4) return false;
  if (values.size() == 4 && std::fabs(values[3]) > 180) return false;
  start->x = values[0];
  start->y = values[1];
  start->z = values[2];
  if (values.size() == 4) start->heading_deg = values[3];
  return true;
}

// Exact match only: a prefix such as "-see" stays in argv for the window layer.
bool IsRunOption(std::string_view arg) {
  for (const char* const* name = kRunOptionNames; *name != nullptr; ++name)
    if (arg == *name) return true;
  return false;
}

bool TakeValue(RunOptions* options, std::string* error, std::string_view name, std::string_view text) {
  const std::string given = std::string(name) + ": " + Quoted(text);
  if (name == "-seed") {
    const auto value = WholeNumber(text, 4294967295ULL);
    if (!value) {
      *error = given + " is not a whole number from 0 to 4294967295";
      return false;
    }
    options->seed = static_cast<uint32_t>(*value);
  } else if (name == "-trees" || name == "-rocks") {
    // Each tree or rock needs a terrain vertex of its own; the sum of both is checked in
    // TakeRunOptions once every option is read.
    const auto value = WholeNumber(text, kTerrainVertexCount);
    if (!value) {
      *error = given + " is not a whole number from 0 to " + std::to_string(kTerrainVertexCount) +
               " (each object stands on its own terrain vertex)";
      return false;
    }
    (name == "-trees" ? options->trees : options->rocks) = static_cast<int>(*value);
  } else if (name == "-range-noise") {
    const auto value = NonNegativeNumber(text);
    if (!value) {
      *error = given + " is not a finite number, 0 or more (such as 0.05)";
      return false;
    }
    options->range_noise = *value;
  } else if (name == "-threads") {
    const auto value = WholeNumber(text, kMaxThreads);
    if (!value || *value < 1) {
      *error = given + " is not a whole number from 1 to " + std::to_string(kMaxThreads);
      return false;
    }
    options->threads = static_cast<int>(*value);
  } else if (name == "-scanner") {
    ScanPattern pattern;
    std::string refusal;
    if (!ReadScanPattern(std::string(text), &pattern, &refusal)) {
      *error = "-scanner: " + refusal;
      return false;
    }
    options->scanner = pattern;
  } else if (name == "-objects") {
    // The file is read here, so a bad objects file refuses the run before anything is written.
    auto objects = std::make_shared<std::vector<MeshObject>>();
    std::string refusal;
    if (!ReadObjectsFile(std::string(text), objects.get(), &refusal)) {
      *error = "-objects: " + refusal;
      return false;
    }
    options->objects = std::string(text);
    options->object_meshes = std::move(objects);
  } else if (name == "-path") {
    std::string refusal;
    // Writes straight into options->waypoints; -survey stores only the survey, and its waypoints
    // are made in TakeRunOptions once -start is known.
    if (!ReadFlightPathFile(&options->waypoints, &refusal, std::string(text))) {
      *error = "-path: " + refusal;
      return false;
    }
  } else if (name == "-terrain") {
    if (text.empty()) {
      *error = "-terrain: needs a file name";
      return false;
    }
    options->terrain = std::string(text);
  } else if (name == "-start") {
    StartPose start;
    if (!ParseStart(&start, text)) {
      *error = given + " is not X,Y,Z or X,Y,Z,HEADING: numbers within +-" +
               std::to_string(static_cast<int>(kPathCoordinateLimit)) + ", HEADING in degrees within +-180";
      return false;
    }
    options->start = start;
  } else if (name == "-survey") {
    Survey survey;
    if (!ParseSurvey(&survey, error, text)) return false;
    const Helicopter start;
    options->survey = survey;
  } else {
    // Only -dropout reaches here. "0.1" is accepted; "1" and "1.0" are refused.
    const auto value = NonNegativeNumber(text);
    if (!value || *value >= 1) {
      *error = given + " is not a probability from 0 up to, but not including, 1 (such as 0.1)";
      return false;
    }
    options->dropout = *value;
  }
  return true;
}

// -frames and -keys as the window layer will read them; values it will refuse are left to it.
void ReadWindowOption(RunOptions* options, std::string_view name, const char* value) {
  // Recorded only when the whole value parses; anything else is skipped, for the window layer to
  // refuse.
  if (name == "-frames") {
    long long frames = 0;
    const std::string_view text = value;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), frames);
    if (!text.empty() && status == std::errc() && end == text.data() + text.size()) options->frames = frames;
    return;
  }
  std::string entries = value;
  // @FILE replaces the value with the file's contents; an unreadable or oversized file leaves keys
  // as they were.
  if (!entries.empty() && entries.front() == '@' && !ReadWholeFile(&entries, entries.substr(1))) return;
  // A repeated -keys is joined by a line break: "-keys 0:. -keys 40:m" gives "0:.\n40:m".
  options->keys = options->keys ? *options->keys + "\n" + entries : entries;
}

}  // namespace

bool TakeRunOptions(RunOptions* options, std::string* error, int* argc, char** argv) {
  RunOptions parsed;
  bool keys_given = false;
  std::vector<char*> rest;
  std::vector<std::string_view> seen;
  for (int i = 0; i < *argc; ++i) {
    // argv[0] and null entries pass through, so the program name stays first.
    if (argv[i] == nullptr || i == 0) {
      rest.push_back(argv[i]);
      continue;
    }
    const std::string_view arg = argv[i];
    if (arg == "-frames" || arg == "-keys" || arg == "-screenshot") {
      // Options of the window layer that take a value: the value is never one of ours.
      rest.push_back(argv[i]);
      // Noted because -keys clashes with -path and -survey; -screenshot's value passes through
      // unread.
      keys_given = keys_given || arg == "-keys";
      if (i + 1 < *argc && argv[i + 1] != nullptr) {
        if (arg != "-screenshot") ReadWindowOption(&parsed, arg, argv[i + 1]);
        rest.push_back(argv[++i]);
      }
      continue;
    }
    if (!IsRunOption(arg)) {
      rest.push_back(argv[i]);
      continue;
    }
    // Each option may appear once: a second -seed is refused rather than overriding the first.
    for (std::string_view name : seen) {
      if (name == arg) {
        *error = std::string(arg) + " is given twice";
        return false;
      }
    }
    seen.push_back(arg);
    // The next argument is taken whatever it looks like, so "-seed -trees" fails in WholeNumber.
    if (i + 1 >= *argc || argv[i + 1] == nullptr) {
      *error = std::string(arg) + " needs a value";
      return false;
    }
    if (!TakeValue(&parsed, error, arg, argv[++i])) return false;
  }
  // Checked on the given counts, before a raster zeroes them; two counts that each fit can still
  // be refused together.
  if (parsed.trees + parsed.rocks > kTerrainVertexCount) {
    *error = std::to_string(parsed.trees) + " trees and " + std::to_string(parsed.rocks) + " rocks do not fit on the " +
             std::to_string(kTerrainVertexCount) + " terrain vertices (each object needs one of its own)";
    return false;
  }
  const auto given = [&seen](std::string_view name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
  // A raster has no trees or rocks of its own: only those asked for are placed.
  if (parsed.terrain && !given("-trees")) parsed.trees = 0;
  if (parsed.terrain && !given("-rocks")) parsed.rocks = 0;
  // A survey starts its first line nearest the start.
  if (parsed.survey) {
    // Without -start, the survey begins from a freshly constructed Helicopter's position.
    const Helicopter usual;
    parsed.waypoints = parsed.start ? SurveyWaypoints(*parsed.survey, parsed.start->x, parsed.start->y)
                                    : SurveyWaypoints(*parsed.survey, usual.position[0], usual.position[1]);
  }
  const bool path = std::find(seen.begin(), seen.end(), "-path") != seen.end();
  const bool survey = std::find(seen.begin(), seen.end(), "-survey") != seen.end();
  if (path && survey) {
    *error = "-path and -survey are both given: the autopilot flies one path";
    return false;
  }
  if ((path || survey) && keys_given) {
    *error = std::string(path ? "-path" : "-survey") + " and -keys are both given: the autopilot flies the path";
    return false;
  }
  // Keeps the remaining arguments in order: "zorvik -seed 7 -frames 500" leaves {zorvik, -frames,
  // 500}, argc 3 and argv[3] nullptr.
  for (size_t k = 0; k < rest.size(); ++k) argv[k] = rest[k];
  if (static_cast<int>(rest.size()) < *argc) argv[rest.size()] = nullptr;
  *argc = static_cast<int>(rest.size());
  *options = std::move(parsed);
  return true;
}

void PrintRunOptionRefusal(FILE* out, const std::string& error) {
  std::fprintf(out, "zorvik: %s\nusage: zorvik [options]; run \"zorvik -h\" for all options\n", error.c_str());
  std::fflush(out);
}

void PrintRunOptionHelp(FILE* out) {
  // Names are padded to 22 columns so the descriptions line up.
  for (const auto& line : kHelpLines) std::fprintf(out, "  %-22s %s\n", line[0], line[1]);
}
