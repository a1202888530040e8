// A finished run as the exporter reads it: what run.json says about how the world was made, the
// three world files and the two logs, checked against each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/large_pages.h"
#include "scanner/scan_pattern.h"

// From run.json when the run has one; the defaults describe a run made before zorvik wrote it.
struct RunInfo {
  bool present = false;
  std::optional<uint32_t> seed;  // empty: rand was never seeded (on glibc the world of seed 1)
  int trees = 0;
  int rocks = 0;
  ScanPattern scanner;  // run.json's "scanner"; without it the default fan
};

struct TerrainVertex {
  double x, y, z;
};

// A line of trees.txt: the vertex the tree stands on, the trunk's diameter and identifier.
struct TreeLine {
  double x, y, z;
  double trunk_width;
  int32_t id;
};

// A line of rocks.txt.
struct RockLine {
  double x, y, z;
  double width, length;  // diameter, extent tip to tip
  double theta, phi;     // heading and elevation of the long axis, radians
  int32_t id;
};

// A line of data/movements.txt: the pose after the step's move.
struct Pose {
  int32_t time;
  double forward, left, up, turn;  // the flight mode's commanded motion per step
  double x, y, z;
  double heading;  // radians, counter-clockwise about +z from +x
};

// A scan line, without what its position in the step already says (the time and the ray).
struct ScanReturn {
  double range;
  int32_t object_id;  // 0 for a miss
  uint8_t category;   // the logged category bits, 0 for a miss
};

using ScanReturns = std::vector<ScanReturn, LargePages<ScanReturn>>;

struct Run {
  RunInfo info;
  std::vector<TerrainVertex> terrain;  // kGridSize * kGridSize, row after row
  std::vector<TreeLine> trees;
  std::vector<RockLine> rocks;
  std::vector<Pose> poses;            // poses[k].time == k
  ScanReturns returns;                // the pattern's rays per step for each pose, in its ray order
  std::vector<std::string> warnings;  // what was left out of a run cut short
};
