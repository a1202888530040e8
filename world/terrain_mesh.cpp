#include "world/terrain_mesh.h"

#include "geometry/vectors.h"
#include "simulator/sim_state.h"
#include "world/geom_ids.h"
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

void BuildTerrainMesh() {
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) CopyVector3(sim.TerrainVertices[V(i, j)], sim.TerrainGrid[i][j]);

  const int cells = kGridSize - 1;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) FillCellIndices(&sim.TerrainIndices[6 * (cells * i + j)], i, j);

  static_assert(sizeof(dTriIndex) == sizeof(int), "ODE reads the index array in place");
  sim.TerrainMeshData = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSimple(sim.TerrainMeshData, &sim.TerrainVertices[0][0], kTerrainVertexCount,
                              reinterpret_cast<const dTriIndex*>(sim.TerrainIndices), kTerrainTriangleCount * 3);
  sim.TerrainMesh = dCreateTriMesh(sim.space, sim.TerrainMeshData, nullptr, nullptr, nullptr);
  dGeomSetCategoryBits(sim.TerrainMesh, kTerrainBits);
  dGeomSetCollideBits(sim.TerrainMesh, kWorldCollideBits);
  RegisterGeomId(sim.TerrainMesh);
}
