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

#include "world/mesh_object.h"
#include "world/object_kinds.h"
#include "world/terrain_grid.h"
#include "world/trees_and_rocks.h"
#include "world/world_constants.h"

// One geom of the world as the list of all of them holds it: the terrain's mesh, a trunk, a
// canopy, a rock.
struct WorldObject {
  dGeomID geom;
  unsigned category;   // its kind's bit (see object_kinds.h)
  int id;              // its geom identifier
  const bool* marked;  // for a kind shown differently once a ray has hit it: whether one has; else null
};

struct World {
  // The collision space of every geom of this world, given by the caller (see GenerateWorld).
  dSpaceID space = nullptr;

  // The terrain's vertices and triangles; ODE reads both in place, so a built world's grid is
  // never resized or copied into.
  TerrainGrid terrain_grid;
  dTriMeshDataID terrain_mesh_data = nullptr;
  dGeomID terrain_mesh = nullptr;

  // Sized once by PlaceTreesAndRocks and never resized: the geoms carry their record's address.
  std::vector<Tree> trees;
  std::vector<Rock> rocks;
  // The user's own objects (mesh_object.h), after the rocks; none in the generated world.
  std::vector<MeshObject> mesh_objects;

  // Stable identifiers of the geoms registered with this world, in creation order from 1
  // (see geom_ids.h).
  std::unordered_map<dGeomID, int> geom_ids;

  // Every geom of the world in creation order, so in identifier order: the terrain, each tree's
  // trunk and canopy, each rock, each mesh object. What walks the world's objects walks this list.
  std::vector<WorldObject> objects;
};

// Registers `geom` (made in world->space, its category bits set) as the world's next object and
// returns its identifier. `marked`, when not null, says whether a ray has hit it yet.
int AddWorldObject(World* world, dGeomID geom, const bool* marked = nullptr);

// The whole world in `space`: the terrain and its mesh, then `tree_count` trees and `rock_count`
// rocks. Draws from rand and prints nothing. The world must be fresh (default-constructed).
void GenerateWorld(World* world, dSpaceID space, int tree_count = kTreeCount, int rock_count = kRockCount);
// Destroys the world's geoms, newest first, and the mesh data; the records stay readable. Call it while the
// space still exists (destroying the space destroys the geoms with it: then skip this and only
// destroy world->terrain_mesh_data and call DestroyMeshObjectData).
void DestroyWorld(World* world);
