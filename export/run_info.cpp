#include "export/run_info.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "scanner/scan_pattern_file.h"

namespace {

long long WholeNumber(const nlohmann::json& document, const char* key, long long low, long long high) {
  const nlohmann::json& value = document.at(key);
  if (!value.is_number_integer())
    throw ExportError(std::string("run.json: \"") + key + "\" must be a whole number, not " + value.dump());
  const long long number = value.is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                            value.get<unsigned long long>(), 1ULL << 62))
                                                      : value.get<long long>();
  if (number < low || number > high)
    throw ExportError(std::string("run.json: \"") + key + "\" is " + value.dump() + ", outside " + std::to_string(low) +
                      " to " + std::to_string(high));
  return number;
}

}  // namespace

RunInfo ReadRunInfo(const std::filesystem::path& run_dir) {
  RunInfo info;
  info.trees = kTreeCount;
  info.rocks = kRockCount;
  const std::filesystem::path path = run_dir / "run.json";
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return info;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) throw ExportError(path.string() + ": cannot read");
  nlohmann::json document;
  try {
    // Strict JSON: no comments, no trailing commas, one value and nothing after it.
    document = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw ExportError("run.json: not valid JSON: " + std::string(e.what()));
  }
  if (!document.is_object()) throw ExportError("run.json: must hold one object, not " + std::string(document.type_name()));
  info.present = true;
  std::string refusal;
  if (document.contains("seed") && !document.at("seed").is_null())
    info.seed = static_cast<uint32_t>(WholeNumber(document, "seed", 0, 4294967295LL));
  // A vertex holds one object, so the counts are bounded by the grid.
  const long long vertices = static_cast<long long>(kGridSize) * kGridSize;
  if (document.contains("trees")) info.trees = static_cast<int>(WholeNumber(document, "trees", 0, vertices));
  if (document.contains("rocks")) info.rocks = static_cast<int>(WholeNumber(document, "rocks", 0, vertices));
  if (document.contains("scanner") &&
      !ParseScanPattern(document.at("scanner").dump(), &info.scanner, &refusal))
    throw ExportError("run.json: \"scanner\": " + refusal);
  if (info.trees + info.rocks > vertices)
    throw ExportError("run.json: " + std::to_string(info.trees) + " trees and " + std::to_string(info.rocks) +
                      " rocks do not fit on " + std::to_string(vertices) + " terrain vertices");
  return info;
}
