#include "simulator/run_record.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "scanner/scan_pattern_file.h"
#include "simulator/run_options.h"
#include "world/raster_terrain.h"
#include "simulator/simulator_constants.h"
#include "world/world_constants.h"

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

// {"x0": X0, "y0": Y0, "x1": X1, "y1": Y1, "height": HEIGHT, "spacing": SPACING}
std::string SurveyJson(const Survey& survey) {
  return "{\"x0\": " + Number(survey.x0) + ", \"y0\": " + Number(survey.y0) + ", \"x1\": " + Number(survey.x1) +
         ", \"y1\": " + Number(survey.y1) + ", \"height\": " + Number(survey.height) +
         ", \"spacing\": " + Number(survey.spacing) + "}";
}

// [[x, y, z], ...] on one line.
std::string PathJson(const std::vector<Waypoint>& waypoints) {
  std::string text = "[";
  for (size_t k = 0; k < waypoints.size(); ++k) {
    const Waypoint& w = waypoints[k];
    text += (k > 0 ? ", [" : "[") + Number(w.x) + ", " + Number(w.y) + ", " + Number(w.z) + "]";
  }
  return text + "]";
}

}  // namespace

std::string RunRecordText(const RunOptions& options, const double* start, const RasterTerrain* raster) {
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
  if (options.survey) text += "  \"survey\": " + SurveyJson(*options.survey) + ",\n";
  else if (!options.waypoints.empty()) text += "  \"path\": " + PathJson(options.waypoints) + ",\n";
  // Written only when -threads was given: the output is the same for any number of threads.
  if (options.threads) text += "  \"threads\": " + std::to_string(*options.threads) + ",\n";
  // Written only for a run with -objects: the objects file, so the exporter can read its meshes.
  if (options.objects)
    text += "  \"objects\": " + JsonString(std::filesystem::absolute(*options.objects).lexically_normal().string()) +
            ",\n";
  if (raster != nullptr) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(raster->file, failed);
    text += "  \"terrain\": {\"file\": " + JsonString(failed ? raster->file : absolute.lexically_normal().string()) +
            ", \"offset\": [" + Number(raster->offset[0]) + ", " + Number(raster->offset[1]) + ", " +
            Number(raster->offset[2]) + "]";
    if (!raster->crs_wkt.empty()) text += ", \"crs_wkt\": " + JsonString(raster->crs_wkt);
    text += "},\n";
  }
  text += "  \"start\": [" + Number(start[0]) + ", " + Number(start[1]) + ", " + Number(start[2]);
  // The heading in degrees, only for a start that -start gave (the usual one's when it gave none).
  if (options.start) text += ", " + Number(options.start->heading_deg.value_or(kStartHeading * 180 / kPi));
  text += "]\n";
  return text + "}\n";
}

bool WriteRunRecord(const RunOptions& options, const double* start, const std::string& folder, FILE* messages,
                    const RasterTerrain* raster) {
  const std::string text = RunRecordText(options, start, raster);
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  const std::string name = prefix + kRunRecordName;
  const std::string temporary = prefix + kRunRecordTemporary;
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(messages, "cannot create %s: %s\n", name.c_str(), std::strerror(errno));
    return false;
  }
  errno = 0;
  bool done = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  done = std::fclose(file) == 0 && done;
  done = done && std::rename(temporary.c_str(), name.c_str()) == 0;
  if (!done) {
    const int error = errno;
    std::fprintf(messages, "cannot write %s: %s\n", name.c_str(), error != 0 ? std::strerror(error) : "write failed");
    std::remove(temporary.c_str());
  }
  return done;
}
