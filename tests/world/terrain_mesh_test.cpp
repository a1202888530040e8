/*
 * Checks the terrain mesh of the world the WorldTest fixture builds. The 33 x 33 vertices are
 * stored row after row, x taken from the row and y from the column. Each cell's two triangles
 * follow alternating diagonals in index order, and every triangle winds counter-clockwise seen
 * from above while using only valid vertices and all of them. The mesh geom carries the terrain
 * category and collide bits and stops vertical rays at the terrain's height.
 */
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <set>

#include "tests/support/world_fixture.h"
#include "world/terrain.h"
#include "world/world_constants.h"

namespace {

using TerrainMeshTest = WorldTest;

TEST_F(TerrainMeshTest, VerticesListTheGridRowAfterRow) {
  const TerrainGrid& grid = world().terrain_grid;
  ASSERT_EQ(grid.rows, 33);
  ASSERT_EQ(grid.columns, 33);
  for (int i = 0; i < 33; ++i)
    for (int j = 0; j < 33; ++j) {
      ASSERT_EQ(GridVertexAt(grid, 33 * i + j), GridVertex(grid, i, j));
      ASSERT_EQ(GridVertex(grid, i, j)[0], GridCoordinate(i));
      ASSERT_EQ(GridVertex(grid, i, j)[1], GridCoordinate(j));
    }
  // Index 32 is the last vertex of row 0, so x is still the first coordinate, -50, while y has
  // reached the last, 50; index 1056 = 33 * 32 is the first vertex of the last row.
  EXPECT_EQ(GridVertexAt(grid, 32)[0], -50);
  EXPECT_EQ(GridVertexAt(grid, 32)[1], 50);
  EXPECT_EQ(GridVertexAt(grid, 1056)[0], 50);
  EXPECT_EQ(GridVertexAt(grid, 1056)[1], -50);
}

TEST_F(TerrainMeshTest, CellsSplitAlongAlternatingDiagonals) {
  // Cell (i, j) has corners 33i+j, 33i+j+1, 33(i+1)+j and 33(i+1)+j+1. Cell (0, 0), with corners
  // 0, 1, 33 and 34, splits along 0-34, while its neighbour cell (0, 1) splits along 2-34.
  const int expected[4][6] = {{0, 34, 1, 0, 33, 34},      // cell (0, 0)
                              {1, 34, 2, 2, 34, 35},      // cell (0, 1)
                              {33, 66, 34, 34, 66, 67},   // cell (1, 0)
                              {34, 68, 35, 34, 67, 68}};  // cell (1, 1)
  // Each cell takes six index entries, and cells come row after row with 32 to a row, so cell (1,
  // 0) begins at 6 * 32 and cell (1, 1) at 6 * 33.
  const int first_entry[4] = {0, 6, 6 * 32, 6 * 33};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(world().terrain_grid.indices[first_entry[c] + k], expected[c][k]) << "cell " << c;
}

TEST_F(TerrainMeshTest, EveryTriangleIsCounterClockwiseFromAboveAndEveryVertexIsUsed) {
  std::set<int> used;
  const TerrainGrid& grid = world().terrain_grid;
  ASSERT_EQ(TriangleCount(grid), static_cast<size_t>(kTerrainTriangleCount));
  for (size_t t = 0; t < TriangleCount(grid); ++t) {
    const int* tri = &grid.indices[3 * t];
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(tri[k], 0);
      ASSERT_LT(tri[k], kTerrainVertexCount);
      used.insert(tri[k]);
    }
    const double* a = GridVertexAt(grid, tri[0]);
    const double* b = GridVertexAt(grid, tri[1]);
    const double* c = GridVertexAt(grid, tri[2]);
    // The z component of (b - a) x (c - a) is positive only when a, b, c turn counter-clockwise
    // seen from +z.
    const double cross_z = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    ASSERT_GT(cross_z, 0) << "triangle " << t;
  }
  EXPECT_EQ(used.size(), static_cast<size_t>(kTerrainVertexCount));
}

TEST_F(TerrainMeshTest, MeshCarriesTerrainBitsAndStopsDownwardRays) {
  EXPECT_EQ(dGeomGetCategoryBits(world().terrain_mesh), kTerrainBits);
  EXPECT_EQ(dGeomGetCollideBits(world().terrain_mesh), kWorldCollideBits);
  const double points[][2] = {{0.3, 0.7}, {-49.5, -49.5}, {49.9, 12.2}, {17.0, -33.1}};
  for (const auto& p : points) {
    dGeomID ray = dCreateRay(nullptr, 10.0);
    dGeomRaySet(ray, p[0], p[1], 8.0, 0, 0, -1);
    dContactGeom contacts[40];
    const int n = dCollide(ray, world().terrain_mesh, 40, contacts, sizeof(dContactGeom));
    EXPECT_GE(n, 1) << "at " << p[0] << ", " << p[1];
    for (int k = 0; k < n; ++k) {
      // A ray's contact depth is its distance from the ray's start. The rays start at z 8 and
      // heights lie in [0, 3], so every depth falls between 5 and 8.
      EXPECT_GE(contacts[k].depth, 5.0 - 1e-9);
      EXPECT_LE(contacts[k].depth, 8.0 + 1e-9);
    }
    dGeomDestroy(ray);
  }
}

}  // namespace
