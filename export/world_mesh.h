// world.ply's ground truth: the terrain's triangles as they are, and every trunk, canopy and rock
// capsule tessellated from the same parameters as its collision geom.
#pragma once

#include <cstdint>
#include <vector>

#include "export/run.h"

struct MeshVertex {
  double x, y, z;
};

struct MeshFace {
  int32_t a, b, c;     // counter-clockwise seen from outside
  uint8_t category;    // 4 terrain, 8 trunk, 16 canopy, 32 rock, 64 building: what a ray hitting it logs
  int32_t object_id;   // the identifier the logs give the object
};

struct WorldMesh {
  std::vector<MeshVertex> vertices;
  std::vector<MeshFace> faces;
  ObjectKinds kinds = kGeneratedObjectKinds;  // the kinds its header lists (RunObjectKinds)
  bool has_objects = false;                   // whether it holds the scene's mesh objects
};

// What no world file holds: a tree's trunk height and its canopy's size, from the rebuilt world.
struct TreeShape {
  double trunk_height;   // the trunk reaches from 1.5 below its vertex to trunk_height - 0.5 above it
  double canopy_width;   // canopy diameter
  double canopy_height;  // canopy extent from tip to tip
};

// A capsule: the points within `radius` of the segment of length `length` centred on `centre`
// along the unit vector `axis`.
struct Capsule {
  double centre[3];
  double axis[3];
  double radius;
  double length;  // of the straight part between the two hemispherical caps
};

// A world object of the run as its files (and the rebuilt world's tree shapes) give it.
struct RunObject {
  uint8_t category;  // its kind's bit
  int32_t id;        // its geom identifier
  Capsule capsule;
};

// The run's objects but the terrain in identifier order, each tree's trunk and canopy, then each
// rock. `shapes` has one entry per tree.
std::vector<RunObject> RunObjects(const Run& run, const std::vector<TreeShape>& shapes);

Capsule TrunkCapsule(const TreeLine& tree, const TreeShape& shape);
Capsule CanopyCapsule(const TreeLine& tree, const TreeShape& shape);
Capsule RockCapsule(const RockLine& rock);

// Adds a capsule's triangles: kCapsuleSegments around the axis, kCapsuleCapRings per cap, every
// vertex on the true surface.
void AddCapsule(WorldMesh* mesh, const Capsule& capsule, uint8_t category, int32_t object_id);

// The whole world: terrain first (its 1089 vertices in the terrain file's order), then the
// RunObjects, then each of run.object_meshes' triangles as its file has them. `shapes` has one entry per tree.
WorldMesh MakeWorldMesh(const Run& run, const std::vector<TreeShape>& shapes);
