// The world as one value: the terrain grid and its mesh, the trees and rocks, and the geom
// identifiers, all in a collision space that the caller gives. Several worlds may exist at once,
// each in its own space; building one needs neither a window nor the console.
//
// Every random number comes from the runtime library's rand, in a fixed order (terrain, then
// trees, then rocks). The world does not seed rand: a caller that wants another world calls
// srand before building; one that never seeds gets the world of srand(1).
#pragma once

#include <ode/ode.h>

#include <unordered_map>
#include <vector>

#include "world/trees_and_rocks.h"
#include "world/world_constants.h"

struct World {
  // The collision space of every geom of this world, given by the caller (see GenerateWorld).
  dSpaceID space = nullptr;

  dVector3 terrain_grid[kGridSize][kGridSize] = {};     // [row][column]: x, y, height
  dVector3 terrain_vertices[kTerrainVertexCount] = {};  // the grid row after row, for ODE
  int terrain_indices[kTerrainTriangleCount * 3] = {};  // counter-clockwise from above
  // ODE reads the two arrays above in place: a built world must not be moved or copied into.
  dTriMeshDataID terrain_mesh_data = nullptr;
  dGeomID terrain_mesh = nullptr;

  // Sized once by PlaceTreesAndRocks and never resized: the geoms carry their record's address.
  std::vector<Tree> trees;
  std::vector<Rock> rocks;

  // Stable identifiers of the geoms registered with this world, in creation order from 1
  // (see geom_ids.h).
  std::unordered_map<dGeomID, int> geom_ids;
};

// The whole world in `space`: the terrain and its mesh, then `tree_count` trees and `rock_count`
// rocks. Draws from rand and prints nothing. The world must be fresh (default-constructed).
void GenerateWorld(World* world, dSpaceID space, int tree_count = kTreeCount, int rock_count = kRockCount);
// Destroys the world's geoms and the mesh data; the records stay readable. Call it while the
// space still exists (destroying the space destroys the geoms with it: then skip this and only
// destroy world->terrain_mesh_data).
void DestroyWorld(World* world);
