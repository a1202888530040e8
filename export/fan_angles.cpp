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
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

FanAngles MakeFanAngles() {
  FanAngles fan{};
  const double step = kAngleStep;
  const double start = kElevationStart;
  double azimuth = 0.0;
  for (int i = 0; i < kAzimuthCount; ++i) {
    double elevation = start;
    for (int j = 0; j < kElevationCount; ++j) {
      const int k = i * kElevationCount + j;
      fan.azimuth_text[k] = Printed(azimuth);
      fan.elevation_text[k] = Printed(elevation);
      fan.azimuth[k] = ReadBack(fan.azimuth_text[k]);
      fan.elevation[k] = ReadBack(fan.elevation_text[k]);
      fan.dx[k] = std::cos(fan.elevation[k]) * std::cos(fan.azimuth[k]);
      fan.dy[k] = std::cos(fan.elevation[k]) * std::sin(fan.azimuth[k]);
      fan.dz[k] = std::sin(fan.elevation[k]);
      elevation += step;
    }
    azimuth += step;
  }
  return fan;
}
