// The scanner's 72 x 36 rays as the scan log writes them: azimuth and elevation with six decimals,
// and the direction in the helicopter's frame that those logged angles give.
#pragma once

#include <array>
#include <string>

#include "export/export_constants.h"

struct FanAngles {
  std::array<double, kRaysPerStep> azimuth;    // ray k = 36 * azimuth index + elevation index
  std::array<double, kRaysPerStep> elevation;
  std::array<double, kRaysPerStep> dx, dy, dz;  // (cos el cos az, cos el sin az, sin el)
  // The two angles as the log prints them, so a sound scan line can be checked by its bytes.
  std::array<std::string, kRaysPerStep> azimuth_text, elevation_text;
};

// The angles as the scanner makes them (from 0 and from straight down, adding pi / 36 each ray),
// rounded as the log prints them: a point computed from them is the point a reader of the logs
// computes from the lines.
FanAngles MakeFanAngles();
