// The scanner's rays as the scan log writes them: the scan pattern's two tables of angles, each
// angle with six decimals as logged, and the direction in the helicopter's frame that the logged
// angles give. Ray k of step `time` takes its two angles from the slots RayAngleSlots names.
#pragma once

#include <string>
#include <vector>

#include "scanner/scan_pattern.h"

struct AngleTable {
  std::vector<double> angle;        // radians, read back from the logged text
  std::vector<double> cosine, sine;  // of the read-back angle
  // The angle as the log prints it, so a sound scan line can be checked by its bytes.
  std::vector<std::string> text;
};

struct FanAngles {
  ScanPattern pattern;
  int rays = 0;            // per step
  double max_range = 0;    // a miss's range
  AngleTable azimuth, elevation;
  // How points.ply stores a ray's two slots: one byte each when every slot fits, as for the
  // default fan; and the header's line about them.
  bool byte_slots = true;
  std::string slots_comment;
};

// The pattern's angles (as the scanner makes them) rounded as the log prints them: a point
// computed from them is the point a reader of the logs computes from the lines.
FanAngles MakeFanAngles(const ScanPattern& pattern);
