// A finished run as the exporter reads it: what run.json says about how the world was made, the
// three world files and the two logs, checked against each other.
#pragma once

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "export/large_pages.h"
#include "scanner/scan_pattern.h"
#include "simulator/flight_path.h"
#include "world/mesh_object.h"
#include "world/object_kinds.h"
#include "world/terrain_grid.h"
#include "world/world_files.h"

// The raster of a run over the user's terrain, as run.json records it.
struct RasterRecord {
  std::string file;
  double offset[3] = {};  // the raster's coordinates of the simulator's origin
  std::string crs_wkt;    // the raster's coordinate system as WKT2 (2019); empty when it has none
};

// From run.json when the run has one; the defaults describe a run made before zorvik wrote it.
struct RunInfo {
  bool present = false;
  std::optional<uint32_t> seed;  // empty: rand was never seeded (on glibc the world of seed 1)
  int trees = 0;
  int rocks = 0;
  ScanPattern scanner;  // run.json's "scanner"; without it the default fan
  // The autopilot's waypoints: run.json's "path", or those of its "survey"; empty for a flight
  // by keys.
  std::vector<Waypoint> waypoints;
  // run.json's "objects": the objects file of a run with -objects, as an absolute path.
  std::optional<std::string> objects;
  // run.json's "terrain": the raster a run with -terrain flew over.
  std::optional<RasterRecord> terrain;
  // run.json's "start": where the helicopter started (x, y, z), in the simulator's frame.
  std::optional<std::array<double, 3>> start;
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
  // terrain.txt as a grid, its triangles filled (none touches a vertex without a height): the
  // generated 33 x 33 or a raster's.
  TerrainGrid terrain;
  std::vector<TreeLine> trees;
  std::vector<RockLine> rocks;
  std::vector<ObjectLine> objects;    // objects.txt, for a run with objects
  // The objects' placed triangles, from the rebuilt world (world.ply, the picture, intensities);
  // empty when it was not rebuilt. Their geoms are gone.
  std::vector<MeshObject> object_meshes;
  std::vector<Pose> poses;            // poses[k].time == k
  ScanReturns returns;                // the pattern's rays per step for each pose, in its ray order
  std::vector<std::string> warnings;  // what was left out of a run cut short
  // Not read but worked out from the rebuilt world (intensity.h): one per return, indexed as
  // `returns`; empty when not worked out.
  std::vector<uint16_t> intensity;
};

// A coordinate as the exporter writes it (points, trajectory, world mesh): a run over a raster's
// in the raster's own coordinates, the simulator's plus run.json's offset, so the clouds lie on the
// user's own data; the generated world's as logged (nothing is added, not even 0, which would turn
// a -0 into 0).
inline double OutputCoordinate(const Run& run, int axis, double value) {
  return run.info.terrain ? value + run.info.terrain->offset[axis] : value;
}

// The kinds whose lists a run's outputs show: the generated world's, and building only for a run
// that has a building, so a run without one lists what it always listed.
inline ObjectKinds RunObjectKinds(const Run& run) {
  for (const ObjectLine& object : run.objects)
    if (object.category == kBuildingBits) return kObjectKinds;
  return kGeneratedObjectKinds;
}
