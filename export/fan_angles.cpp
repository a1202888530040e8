/*
 * Builds a run's FanAngles from its scan pattern. For each azimuth and elevation it keeps the text
 * the scan log prints, the angle read back from that text, and that angle's cosine and sine.
 * Angles computed here therefore equal what parsing the printed log yields. It also records
 * whether both tables are small enough for byte indices, and picks a description of the index
 * columns.
 */
#include "export/fan_angles.h"

#include <charconv>
#include <cmath>
#include <string>

#include "scanner/fixed_format.h"

namespace {

// The value as the scan log prints it, with the scanner's own formatting.
std::string Printed(double value) {
  char text[400];
  return std::string(text, AppendFixed6(text, value));
}

double ReadBack(const std::string& text) {
  double value = 0;
  // If parsing fails, from_chars leaves value untouched, so the result is 0.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

AngleTable MakeTable(const std::vector<double>& angles) {
  AngleTable table;
  for (const double angle : angles) {
    table.text.push_back(Printed(angle));
    table.angle.push_back(ReadBack(table.text.back()));
    // The trigonometry uses the read-back angle, not the exact one, so it stays consistent with
    // the printed text.
    table.cosine.push_back(std::cos(table.angle.back()));
    table.sine.push_back(std::sin(table.angle.back()));
  }
  return table;
}

}  // namespace

FanAngles MakeFanAngles(const ScanPattern& pattern) {
  FanAngles fan;
  fan.pattern = pattern;
  fan.rays = RaysPerStep(pattern);
  fan.max_range = pattern.max_range;
  const ScanAngleTables tables = MakeScanAngleTables(pattern);
  fan.azimuth = MakeTable(tables.azimuths);
  fan.elevation = MakeTable(tables.elevations);
  // Holds only when both tables have at most 256 entries, so every index fits 0..255.
  fan.byte_slots = fan.azimuth.angle.size() <= 256 && fan.elevation.angle.size() <= 256;
  const ScanPattern fan_of_today = DefaultScanPattern();
  // The specific description applies only when the pattern equals the default fan in kind, counts,
  // starts and steps, compared as exact doubles; any difference falls back to the generic text.
  if (pattern.kind == ScanPatternKind::kFan && pattern.azimuths.count == fan_of_today.azimuths.count &&
      pattern.azimuths.first_deg == fan_of_today.azimuths.first_deg &&
      pattern.azimuths.step_deg == fan_of_today.azimuths.step_deg &&
      pattern.elevations.count == fan_of_today.elevations.count &&
      pattern.elevations.first_deg == fan_of_today.elevations.first_deg &&
      pattern.elevations.step_deg == fan_of_today.elevations.step_deg) {
    fan.slots_comment = "azimuth_index 0-71 and elevation_index 0-35 name the ray (5 degrees apart, from the heading "
                        "and from straight down)";
  } else {
    fan.slots_comment = "azimuth_index and elevation_index name the ray's angles in the scan pattern's azimuth and "
                        "elevation tables (run.json's scanner)";
  }
  return fan;
}
