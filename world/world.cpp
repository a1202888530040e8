#include "world/world.h"

#include "world/terrain.h"

void GenerateWorld(World* world, dSpaceID space, int tree_count, int rock_count) {
  BuildTerrain(world, space);
  PlaceTreesAndRocks(world, tree_count, rock_count);
}

void DestroyWorld(World* world) {
  for (Rock& rock : world->rocks) {
    if (rock.geom != nullptr) dGeomDestroy(rock.geom);
    rock.geom = nullptr;
  }
  for (Tree& tree : world->trees) {
    if (tree.canopy != nullptr) dGeomDestroy(tree.canopy);
    if (tree.trunk != nullptr) dGeomDestroy(tree.trunk);
    tree.canopy = tree.trunk = nullptr;
  }
  if (world->terrain_mesh != nullptr) dGeomDestroy(world->terrain_mesh);
  world->terrain_mesh = nullptr;
  if (world->terrain_mesh_data != nullptr) dGeomTriMeshDataDestroy(world->terrain_mesh_data);
  world->terrain_mesh_data = nullptr;
  world->geom_ids.clear();
}
