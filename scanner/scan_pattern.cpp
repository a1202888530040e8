/*
 * Turns a ScanPattern into ray counts and directions. MakeScanAngleTables builds the azimuth and
 * elevation tables once, RayAngleSlots maps ray k of a step to a slot in each, RayAnglesAt reads
 * the two angles and RayVector turns them into a direction. RaysPerStep gives the count that
 * bounds k for each kind.
 */
#include "scanner/scan_pattern.h"

#include <cmath>

#include "world/world_constants.h"

namespace {

// first, first + step, first + step + step, ...: repeated addition, as the fan has always made
// its angles.
std::vector<double> AddedUp(const AngleColumn& column) {
  // Each angle is the previous one plus the step, so rounding builds up along the column; first +
  // k * step would give slightly different doubles.
  std::vector<double> angles(static_cast<std::size_t>(column.count));
  const double step = DegreesToRadians(column.step_deg);
  double angle = DegreesToRadians(column.first_deg);
  for (double& a : angles) {
    a = angle;
    angle = angle + step;
  }
  return angles;
}

}  // namespace

ScanPattern DefaultScanPattern() { return ScanPattern{}; }

double DegreesToRadians(double degrees) { return degrees * kPi / 180; }

int RaysPerStep(const ScanPattern& pattern) {
  switch (pattern.kind) {
    case ScanPatternKind::kFan:
      return pattern.azimuths.count * pattern.elevations.count;
    case ScanPatternKind::kRotating:
      return pattern.firings_per_step * static_cast<int>(pattern.channel_elevations_deg.size());
    case ScanPatternKind::kLine:
      return pattern.samples;
  }
  return 0;
}

ScanAngleTables MakeScanAngleTables(const ScanPattern& pattern) {
  ScanAngleTables tables;
  switch (pattern.kind) {
    case ScanPatternKind::kFan:
      tables.azimuths = AddedUp(pattern.azimuths);
      tables.elevations = AddedUp(pattern.elevations);
      break;
    case ScanPatternKind::kRotating:
      tables.azimuths.resize(static_cast<std::size_t>(pattern.azimuth_samples));
      // Spread evenly over one turn from 0: with H = 1800, slot 450 is pi / 2.
      for (int a = 0; a < pattern.azimuth_samples; ++a) tables.azimuths[a] = 2 * kPi * a / pattern.azimuth_samples;
      for (const double elevation : pattern.channel_elevations_deg)
        tables.elevations.push_back(DegreesToRadians(elevation));
      break;
    case ScanPatternKind::kLine:
      for (int k = 0; k < pattern.samples; ++k) {
        // Scan angles from -S/2 to S/2 in N - 1 equal steps: N = 91 and S = 90 give -45, -44, ...,
        // 45 degrees, with k = 45 at nadir.
        const double s = DegreesToRadians(-pattern.swath_deg / 2 + k * pattern.swath_deg / (pattern.samples - 1));
        const double left = std::sin(s), down = std::cos(s);
        // atan2 of (0, sin s): +pi/2 to the left, -pi/2 to the right; nadir is azimuth 0, not -0.
        tables.azimuths.push_back(left == 0 ? 0.0 : std::atan2(left, 0.0));
        // The absolute value leaves the ray's side to the azimuth alone; the elevation is -pi/2 at
        // nadir and nears 0 as |s| nears 90 degrees.
        tables.elevations.push_back(std::atan2(-down, std::fabs(left)));
      }
      break;
  }
  return tables;
}

AngleSlots RayAngleSlots(const ScanPattern& pattern, int32_t time, int k) {
  switch (pattern.kind) {
    case ScanPatternKind::kFan:
      return {k / pattern.elevations.count, k % pattern.elevations.count};
    case ScanPatternKind::kRotating: {
      const int channels = static_cast<int>(pattern.channel_elevations_deg.size());
      // 64-bit so that time * F cannot overflow. With F = 180, 16 channels, time 3 and k = 35,
      // firing is 542, giving azimuth slot 542 and channel 3.
      const int64_t firing = static_cast<int64_t>(time) * pattern.firings_per_step + k / channels;
      return {static_cast<int>(firing % pattern.azimuth_samples), k % channels};
    }
    case ScanPatternKind::kLine:
      return {k, k};
  }
  return {0, 0};
}

RayAngles RayAnglesAt(const ScanPattern& pattern, const ScanAngleTables& tables, int32_t time, int k) {
  const AngleSlots slots = RayAngleSlots(pattern, time, k);
  return {tables.azimuths[slots.azimuth], tables.elevations[slots.elevation]};
}

void RayVector(const RayAngles& angles, double out[3]) {
  const double elevation = angles.elevation;
  if (elevation == -(kPi / 2) || elevation == kPi / 2) {
    out[0] = 0;
    out[1] = 0;
    out[2] = elevation;
    return;
  }
  out[0] = std::cos(elevation) * std::cos(angles.azimuth);
  out[1] = std::cos(elevation) * std::sin(angles.azimuth);
  out[2] = std::sin(elevation);
}
