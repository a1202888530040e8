/*
 * Hands the terrain grid to ODE as one triangle mesh and tags it so that it collides like the rest
 * of the world.
 */
#include "world/terrain_mesh.h"

#include "world/world.h"
#include "world/world_constants.h"

void BuildTerrainMesh(World* world) {
  TerrainGrid& grid = world->terrain_grid;
  // The triangles are filled before ODE is given the index array, whose address and length it
  // keeps.
  FillGridTriangles(&grid);
  static_assert(sizeof(dTriIndex) == sizeof(int), "ODE reads the index array in place");
  static_assert(sizeof(dVector3) == 4 * sizeof(double), "ODE reads the vertex array in place");
  world->terrain_mesh_data = dGeomTriMeshDataCreate();
  // The count passed is of indices, not of triangles.
  dGeomTriMeshDataBuildSimple(world->terrain_mesh_data, grid.vertices.data(), static_cast<int>(VertexCount(grid)),
                              reinterpret_cast<const dTriIndex*>(grid.indices.data()),
                              static_cast<int>(grid.indices.size()));
  world->terrain_mesh = dCreateTriMesh(world->space, world->terrain_mesh_data, nullptr, nullptr, nullptr);
  dGeomSetCategoryBits(world->terrain_mesh, kTerrainBits);
  dGeomSetCollideBits(world->terrain_mesh, kWorldCollideBits);
  AddWorldObject(world, world->terrain_mesh);
}
