#include "export/fan_angles.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The value as "%f" prints it, read back.
double AsLogged(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  double logged = 0;
  std::from_chars(text, text + sizeof text, logged);
  return logged;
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
      fan.azimuth[k] = AsLogged(azimuth);
      fan.elevation[k] = AsLogged(elevation);
      fan.dx[k] = std::cos(fan.elevation[k]) * std::cos(fan.azimuth[k]);
      fan.dy[k] = std::cos(fan.elevation[k]) * std::sin(fan.azimuth[k]);
      fan.dz[k] = std::sin(fan.elevation[k]);
      elevation += step;
    }
    azimuth += step;
  }
  return fan;
}
