#include "world/world.h"

#include "world/terrain.h"

void GenerateWorld(World* world, dSpaceID space, int treecount, int rockcount) {
  BuildTerrain(world, space);
  PlaceTreesAndRocks(world, treecount, rockcount);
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
  if (world->TerrainMesh != nullptr) dGeomDestroy(world->TerrainMesh);
  world->TerrainMesh = nullptr;
  if (world->TerrainMeshData != nullptr) dGeomTriMeshDataDestroy(world->TerrainMeshData);
  world->TerrainMeshData = nullptr;
  world->geomids.clear();
}
