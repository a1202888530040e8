#include "world/terrain_mesh.h"

#include "geometry/vectors.h"
#include "world/geom_ids.h"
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
    for (int j = 0; j < kGridSize; ++j) CopyVector3(world->TerrainVertices[V(i, j)], world->TerrainGrid[i][j]);

  const int cells = kGridSize - 1;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) FillCellIndices(&world->TerrainIndices[6 * (cells * i + j)], i, j);

  static_assert(sizeof(dTriIndex) == sizeof(int), "ODE reads the index array in place");
  world->TerrainMeshData = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSimple(world->TerrainMeshData, &world->TerrainVertices[0][0], kTerrainVertexCount,
                              reinterpret_cast<const dTriIndex*>(world->TerrainIndices), kTerrainTriangleCount * 3);
  world->TerrainMesh = dCreateTriMesh(world->space, world->TerrainMeshData, nullptr, nullptr, nullptr);
  dGeomSetCategoryBits(world->TerrainMesh, kTerrainBits);
  dGeomSetCollideBits(world->TerrainMesh, kWorldCollideBits);
  RegisterGeomId(world, world->TerrainMesh);
}
