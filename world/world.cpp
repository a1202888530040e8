/*
 * Builds a world's geoms in the caller's space and tears them down: the terrain comes before the
 * trees and rocks, each geom gets an identifier and joins the object list, and destruction walks
 * that list newest first.
 */
#include "world/world.h"

#include "world/geom_ids.h"
#include "world/terrain.h"

void GenerateWorld(World* world, dSpaceID space, int tree_count, int rock_count) {
  BuildTerrain(world, space);
  PlaceTreesAndRocks(world, tree_count, rock_count);
}

int AddWorldObject(World* world, dGeomID geom, const bool* marked) {
  const int id = RegisterGeomId(world, geom);
  world->objects.push_back({geom, static_cast<unsigned>(dGeomGetCategoryBits(geom)), id, marked});
  return id;
}

void DestroyWorld(World* world) {
  for (auto object = world->objects.rbegin(); object != world->objects.rend(); ++object) dGeomDestroy(object->geom);
  world->objects.clear();
  // The records stay readable, so their geom pointers are nulled rather than left naming destroyed
  // geoms.
  for (Rock& rock : world->rocks) rock.geom = nullptr;
  for (Tree& tree : world->trees) tree.canopy = tree.trunk = nullptr;
  world->terrain_mesh = nullptr;
  DestroyMeshObjectData(world);
  if (world->terrain_mesh_data != nullptr) dGeomTriMeshDataDestroy(world->terrain_mesh_data);
  world->terrain_mesh_data = nullptr;
  world->geom_ids.clear();
}
