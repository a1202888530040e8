#include "world/terrain_mesh.h"

#include "geometry/vectors.h"
#include "world/world.h"
#include "world/world_constants.h"

namespace {

int V(int row, int column) { return kGridSize * row + column; }

void FillCellIndices(int* entries, int i, int j) {
  if ((i + j) % 2 == 0) {
    const int cell[6] = {V(i, j), V(i + 1, j + 1), V(i, j + 1), V(i, j), V(i + 1, j), V(i + 1, j + 1)};
    for (int k = 0; k < 6; ++k) entries[k] = cell[k];
  } else {
    const int cell[6] = {V(i, j), V(i + 1, j), V(i, j + 1), V(i, j + 1), V(i + 1, j), V(i + 1, j + 1)};
    for (int k = 0; k < 6; ++k) entries[k] = cell[k];
  }
}

}  // namespace

void BuildTerrainMesh(World* world) {
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) CopyVector3(world->terrain_vertices[V(i, j)], world->terrain_grid[i][j]);

  const int cells = kGridSize - 1;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) FillCellIndices(&world->terrain_indices[6 * (cells * i + j)], i, j);

  static_assert(sizeof(dTriIndex) == sizeof(int), "ODE reads the index array in place");
  world->terrain_mesh_data = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSimple(world->terrain_mesh_data, &world->terrain_vertices[0][0], kTerrainVertexCount,
                              reinterpret_cast<const dTriIndex*>(world->terrain_indices), kTerrainTriangleCount * 3);
  world->terrain_mesh = dCreateTriMesh(world->space, world->terrain_mesh_data, nullptr, nullptr, nullptr);
  dGeomSetCategoryBits(world->terrain_mesh, kTerrainBits);
  dGeomSetCollideBits(world->terrain_mesh, kWorldCollideBits);
  AddWorldObject(world, world->terrain_mesh);
}
