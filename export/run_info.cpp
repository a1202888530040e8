/*
 * Reads a run's run.json into a RunInfo, starting from defaults that stand when the file is
 * absent. The file is read with a size limit and parsed strictly, with duplicate keys refused.
 * Each known key is then checked and converted by its own helper, and every failure becomes an
 * ExportError that names the key. Order matters in ReadRunInfo: "terrain" comes before the tree
 * and rock counts because a raster raises their bound. "survey" comes after "path", so its
 * waypoints replace a path's.
 */
#include "export/run_info.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <cmath>
#include <string>
#include <vector>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "scanner/scan_pattern_file.h"
#include "simulator/flight_path.h"
#include "simulator/simulator_constants.h"
#include "simulator/survey.h"
#include "world/raster_terrain.h"

namespace {

// document.at throws for a missing key, so callers test contains first.
long long WholeNumber(const nlohmann::json& document, const char* key, long long low, long long high) {
  const nlohmann::json& value = document.at(key);
  if (!value.is_number_integer())
    throw ExportError(std::string("run.json: \"") + key + "\" must be a whole number, not " + value.dump());
  // Unsigned values are capped at 2^62 before the cast to long long, so a number too large for it
  // fails the range check below instead of wrapping to a negative.
  const long long number = value.is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                            value.get<unsigned long long>(), 1ULL << 62))
                                                      : value.get<long long>();
  if (number < low || number > high)
    throw ExportError(std::string("run.json: \"") + key + "\" is " + value.dump() + ", outside " + std::to_string(low) +
                      " to " + std::to_string(high));
  return number;
}

// run.json as a regular file of at most kMaxRunJsonBytes; false when there is none.
bool ReadRunJson(const std::filesystem::path& path, std::string* text) {
  // Without blocking: a FIFO of that name is refused below rather than waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A missing run.json is not an error, and the caller keeps its defaults; any other failure to
  // open is.
  if (fd < 0 && errno == ENOENT) return false;
  if (fd < 0) throw ExportError("run.json: cannot open " + path.string() + ": " + std::strerror(errno));
  struct stat info {};
  // fstat runs on the descriptor already open, so the check and the read concern the same file.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw ExportError("run.json: " + path.string() + " is not a regular file");
  }
  if (info.st_size > static_cast<off_t>(kMaxRunJsonBytes)) {
    close(fd);
    throw ExportError("run.json: " + std::to_string(info.st_size) + " bytes, more than the " +
                      std::to_string(kMaxRunJsonBytes) + " a run's description can take");
  }
  // One byte more than allowed: a file that grew since fstat fills it and is refused below rather
  // than cut short unnoticed.
  text->resize(kMaxRunJsonBytes + 1);
  std::size_t got = 0;
  while (got < text->size()) {
    const ssize_t n = read(fd, text->data() + got, text->size() - got);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      throw ExportError("run.json: cannot read " + path.string() + ": " + std::strerror(error));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > kMaxRunJsonBytes)
    throw ExportError("run.json: more than the " + std::to_string(kMaxRunJsonBytes) +
                      " bytes a run's description can take");
  text->resize(got);
  return true;
}

// Strict JSON: one value and nothing after it, no comments, no trailing commas, no NUL byte, and
// no key twice in one object.
nlohmann::json ParseStrictly(const std::string& text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos)
    throw ExportError("run.json: byte " + std::to_string(nul + 1) + " is a NUL character (\\0): not JSON text");
  // A stack of key sets, one per object still open, so the same key in two different objects,
  // nested or side by side, is allowed.
  std::vector<std::set<std::string>> keys;  // of each object open at the moment
  const nlohmann::json::parser_callback_t check = [&](int, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::object_start) keys.emplace_back();
    if (event == nlohmann::json::parse_event_t::object_end) keys.pop_back();
    // On a key event, parsed holds the key as a string, and insert reports false when the set
    // already has it. This ExportError passes through the catch below, which catches only parse
    // errors.
    if (event == nlohmann::json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second)
      throw ExportError("run.json: the key " + parsed.dump() + " appears twice in one object");
    return true;
  };
  try {
    // The callback returns true for every event, so it never drops a value and only checks.
    return nlohmann::json::parse(text, check);
  } catch (const nlohmann::json::parse_error& e) {
    throw ExportError("run.json: not valid JSON: " + std::string(e.what()));
  }
}

// A coordinate as zorvik writes it: a number within the range a path file takes.
double Coordinate(const nlohmann::json& value, const std::string& where) {
  // The type is tested before get<double>, so a string or object never reaches the conversion.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || std::fabs(value.get<double>()) > kPathCoordinateLimit)
    throw ExportError("run.json: " + where + ": " + value.dump() + " is not a number from -" +
                      std::to_string(static_cast<int>(kPathCoordinateLimit)) + " to " +
                      std::to_string(static_cast<int>(kPathCoordinateLimit)));
  return value.get<double>();
}

// "path": [[x, y, z], ...], as -path flew them.
std::vector<Waypoint> PathWaypoints(const nlohmann::json& path) {
  if (!path.is_array()) throw ExportError("run.json: \"path\": must be a list of [x, y, z]");
  // The count is checked before any waypoint is read.
  if (path.size() > static_cast<std::size_t>(kMaxWaypoints))
    throw ExportError("run.json: \"path\": more than " + std::to_string(kMaxWaypoints) + " waypoints");
  std::vector<Waypoint> waypoints;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const nlohmann::json& point = path[k];
    const std::string where = "\"path\" waypoint " + std::to_string(k + 1);
    if (!point.is_array() || point.size() != 3) throw ExportError("run.json: " + where + ": must be [x, y, z]");
    waypoints.push_back({Coordinate(point[0], where), Coordinate(point[1], where), Coordinate(point[2], where)});
  }
  return waypoints;
}

// "survey": {"x0", "y0", "x1", "y1", "height", "spacing"}, made into its waypoints as zorvik made
// them for the start that run.json names.
std::vector<Waypoint> SurveyOf(const nlohmann::json& document) {
  const nlohmann::json& survey = document.at("survey");
  if (!survey.is_object()) throw ExportError("run.json: \"survey\": must be an object");
  std::string text;
  // The six numbers are joined by commas in this fixed order into the text ParseSurvey reads. For
  // example, x0 -40, y0 -40, x1 40, y1 40, height 10 and spacing 5 give "-40,-40,40,40,10,5".
  for (const char* key : {"x0", "y0", "x1", "y1", "height", "spacing"}) {
    if (!survey.contains(key) || !survey.at(key).is_number())
      throw ExportError("run.json: \"survey\": \"" + std::string(key) + "\" must be a number");
    text += (text.empty() ? "" : ",") + survey.at(key).dump();
  }
  Survey parsed;
  std::string error;
  if (!ParseSurvey(&parsed, &error, text)) throw ExportError("run.json: \"survey\": " + error);
  double start_x = 0, start_y = 0;
  // Only the start's x and y shape the survey, and a heading, when given, is not read here;
  // without a start the survey is laid out from (0, 0).
  if (document.contains("start")) {
    const nlohmann::json& start = document.at("start");
    if (!start.is_array() || (start.size() != 3 && start.size() != 4))
      throw ExportError("run.json: \"start\": must be [x, y, z] or [x, y, z, heading]");
    start_x = Coordinate(start[0], "\"start\"");
    start_y = Coordinate(start[1], "\"start\"");
  }
  return SurveyWaypoints(parsed, start_x, start_y);
}

// "start": [x, y, z] or [x, y, z, heading], finite numbers no farther out than any raster's
// coordinates (a start over a raster stands at its heights).
std::array<double, 3> StartOf(const nlohmann::json& start) {
  if (!start.is_array() || (start.size() != 3 && start.size() != 4))
    throw ExportError("run.json: \"start\": must be [x, y, z] or [x, y, z, heading]");
  // A fourth element, the heading, passes the size check but is not stored.
  std::array<double, 3> position{};
  for (std::size_t a = 0; a < 3; ++a) {
    if (!start[a].is_number() || !std::isfinite(start[a].get<double>()) || std::fabs(start[a].get<double>()) > kLargestOffset)
      throw ExportError("run.json: \"start\": " + start[a].dump() + " is not a finite number within 1e9");
    position[a] = start[a].get<double>();
  }
  return position;
}

// "terrain": {"file": PATH, "offset": [x, y, z], "crs_wkt": WKT}, the last only for a raster with
// a coordinate system; nothing else.
RasterRecord RasterOf(const nlohmann::json& terrain) {
  if (!terrain.is_object()) throw ExportError("run.json: \"terrain\": must be an object, not " + terrain.dump());
  // Unknown keys are refused before any value is read.
  for (const auto& [key, value] : terrain.items())
    if (key != "file" && key != "offset" && key != "crs_wkt")
      throw ExportError("run.json: \"terrain\": unknown key \"" + key + "\" (it holds \"file\", \"offset\" and " +
                        "\"crs_wkt\")");
  RasterRecord raster;
  if (!terrain.contains("file") || !terrain.at("file").is_string() || terrain.at("file").get<std::string>().empty())
    throw ExportError("run.json: \"terrain\": \"file\" must be the raster's path");
  raster.file = terrain.at("file").get<std::string>();
  // A pointer rather than at(), so a missing offset gets the same message as a malformed one.
  const nlohmann::json* offset = terrain.contains("offset") ? &terrain.at("offset") : nullptr;
  if (offset == nullptr || !offset->is_array() || offset->size() != 3)
    throw ExportError("run.json: \"terrain\": \"offset\" must be [x, y, z]");
  for (int a = 0; a < 3; ++a) {
    const nlohmann::json& value = (*offset)[static_cast<std::size_t>(a)];
    // Any projected coordinate system's numbers lie well within this; a larger one is no raster's.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::fabs(value.get<double>()) > kLargestOffset)
      throw ExportError("run.json: \"terrain\": \"offset\" " + value.dump() + " is not a number from -1e9 to 1e9");
    raster.offset[a] = value.get<double>();
  }
  if (terrain.contains("crs_wkt")) {
    if (!terrain.at("crs_wkt").is_string() || terrain.at("crs_wkt").get<std::string>().empty())
      throw ExportError("run.json: \"terrain\": \"crs_wkt\" must be the raster's coordinate system as WKT text");
    raster.crs_wkt = terrain.at("crs_wkt").get<std::string>();
    if (raster.crs_wkt.size() > kLongestLasWkt)
      throw ExportError("run.json: \"terrain\": \"crs_wkt\" is " + std::to_string(raster.crs_wkt.size()) +
                        " bytes, more than the " + std::to_string(kLongestLasWkt) + " a LAS record holds");
  }
  return raster;
}

}  // namespace

RunInfo ReadRunInfo(const std::filesystem::path& run_dir) {
  RunInfo info;
  // Defaults for a run without run.json: the generated world's counts.
  info.trees = kTreeCount;
  info.rocks = kRockCount;
  std::string text;
  if (!ReadRunJson(run_dir / "run.json", &text)) return info;
  const nlohmann::json document = ParseStrictly(text);
  // Valid JSON whose top value is an array, number or string is still refused.
  if (!document.is_object()) throw ExportError("run.json: must hold one object, not " + std::string(document.type_name()));
  info.present = true;
  if (document.contains("terrain")) info.terrain = RasterOf(document.at("terrain"));
  if (document.contains("start")) info.start = StartOf(document.at("start"));
  std::string refusal;
  // An explicit null seed leaves seed empty, as an absent one does; the range 0 to 2^32 - 1 fits
  // uint32_t exactly.
  if (document.contains("seed") && !document.at("seed").is_null())
    info.seed = static_cast<uint32_t>(WholeNumber(document, "seed", 0, 4294967295LL));
  // A vertex holds one object, so the counts are bounded by the grid (a raster's, at its largest,
  // until terrain.txt says how many of its vertices have heights).
  const long long vertices = info.terrain ? static_cast<long long>(kMaxRasterSide) * kMaxRasterSide
                                          : static_cast<long long>(kGridSize) * kGridSize;
  if (document.contains("trees")) info.trees = static_cast<int>(WholeNumber(document, "trees", 0, vertices));
  if (document.contains("rocks")) info.rocks = static_cast<int>(WholeNumber(document, "rocks", 0, vertices));
  // The scanner object is written back to text and handed to ParseScanPattern, which puts its
  // reason into refusal when it fails.
  if (document.contains("scanner") &&
      !ParseScanPattern(document.at("scanner").dump(), &info.scanner, &refusal))
    throw ExportError("run.json: \"scanner\": " + refusal);
  if (document.contains("path")) info.waypoints = PathWaypoints(document.at("path"));
  // When both keys are present, the survey's waypoints replace the path's.
  if (document.contains("survey")) info.waypoints = SurveyOf(document);
  if (document.contains("objects")) {
    const nlohmann::json& objects = document.at("objects");
    // Only a string forming an absolute path is kept, so the stored path does not depend on the
    // directory the export runs from.
    if (!objects.is_string() || !std::filesystem::path(objects.get<std::string>()).is_absolute())
      throw ExportError("run.json: \"objects\": must be the objects file's absolute path, not " + objects.dump());
    info.objects = objects.get<std::string>();
  }
  // Checked last, once the terrain and both counts are known: each object takes a vertex, so
  // together they may not outnumber the vertices.
  if (info.trees + info.rocks > vertices)
    throw ExportError("run.json: " + std::to_string(info.trees) + " trees and " + std::to_string(info.rocks) +
                      " rocks do not fit on " + std::to_string(vertices) + " terrain vertices");
  return info;
}
