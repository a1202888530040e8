// The ground-truth mesh on its own: capsules as closed, outward-facing surfaces within the stated
// tessellation error, and the terrain's height where the picture reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "export/export_constants.h"
#include "export/picture.h"
#include "export/world_mesh.h"

namespace {

// Distance from p to the capsule's axis segment.
double AxisDistance(const Capsule& c, const MeshVertex& p) {
  const double d[3] = {p.x - c.centre[0], p.y - c.centre[1], p.z - c.centre[2]};
  const double along = std::clamp(d[0] * c.axis[0] + d[1] * c.axis[1] + d[2] * c.axis[2], -c.length / 2, c.length / 2);
  return std::hypot(d[0] - along * c.axis[0], d[1] - along * c.axis[1], d[2] - along * c.axis[2]);
}

TEST(WorldMeshTest, CapsulesAreClosedOutwardAndWithinTheStatedError) {
  RockLine rock{3, -4, 1.2, 2.998, 3.997, 2.5, 0.31, 300};
  TreeLine tree{-7, 9, 2.0, 0.15, 2};
  TreeShape shape{3.998, 1.999, 2.099};
  const Capsule capsules[] = {RockCapsule(rock), TrunkCapsule(tree, shape), CanopyCapsule(tree, shape),
                              Capsule{{0, 0, 0}, {0, 0, 1}, 1.0, 0.1}};
  for (const Capsule& c : capsules) {
    WorldMesh mesh;
    AddCapsule(&mesh, c, static_cast<uint8_t>(kRockBits), 7);
    ASSERT_EQ(mesh.faces.size(), static_cast<std::size_t>(4 * kCapsuleCapRings * kCapsuleSegments));
    for (const MeshVertex& v : mesh.vertices) EXPECT_NEAR(AxisDistance(c, v), c.radius, 1e-9);
    std::map<std::pair<int, int>, int> edges;
    double worst = 0;
    for (const MeshFace& f : mesh.faces) {
      EXPECT_EQ(f.category, kRockBits);
      EXPECT_EQ(f.object_id, 7);
      const MeshVertex& a = mesh.vertices[f.a];
      const MeshVertex& b = mesh.vertices[f.b];
      const MeshVertex& d = mesh.vertices[f.c];
      ++edges[{f.a, f.b}], ++edges[{f.b, f.c}], ++edges[{f.c, f.a}];
      // Outward: the normal points away from the axis.
      const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
      const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const MeshVertex m{(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3, (a.z + b.z + d.z) / 3};
      const double along = std::clamp((m.x - c.centre[0]) * c.axis[0] + (m.y - c.centre[1]) * c.axis[1] +
                                          (m.z - c.centre[2]) * c.axis[2],
                                      -c.length / 2, c.length / 2);
      const double out[3] = {m.x - c.centre[0] - along * c.axis[0], m.y - c.centre[1] - along * c.axis[1],
                             m.z - c.centre[2] - along * c.axis[2]};
      EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0);
      // The farthest a face strays from the surface, over a fine grid of its points.
      for (int i = 0; i <= 8; ++i)
        for (int j = 0; i + j <= 8; ++j) {
          const double s = i / 8.0, t = j / 8.0;
          const MeshVertex p{a.x + s * u[0] + t * w[0], a.y + s * u[1] + t * w[1], a.z + s * u[2] + t * w[2]};
          worst = std::max(worst, c.radius - AxisDistance(c, p));
        }
    }
    // Closed: every edge is shared by two faces that run it in opposite directions.
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    EXPECT_LE(worst, kTessellationErrorPerRadius * c.radius);
    EXPECT_GT(worst, 0.5 * kTessellationErrorPerRadius * c.radius) << "the stated error is far from the real one";
  }
}

TEST(WorldMeshTest, TerrainHeightFollowsTheMeshTriangles) {
  ::Run run;  // the run record, not the test's Run()
  ResizeTerrainGrid(&run.terrain, kGridSize, kGridSize);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      double* v = GridVertex(run.terrain, i, j);
      v[0] = static_cast<double>(100 * i / 32 - 50), v[1] = static_cast<double>(100 * j / 32 - 50);
      v[2] = static_cast<double>((i * 7 + j * 3) % 4) * 0.75;
    }
  for (std::size_t k = 0; k < VertexCount(run.terrain); ++k) {
    const double* v = GridVertexAt(run.terrain, k);
    EXPECT_NEAR(TerrainHeight(run, v[0], v[1]), v[2], 1e-12);
  }
  // Cell (0, 0) splits along (0, 0)-(1, 1): its centre is the mean of those two corners.
  const double z00 = GridVertex(run.terrain, 0, 0)[2], z11 = GridVertex(run.terrain, 1, 1)[2];
  EXPECT_NEAR(TerrainHeight(run, -48.5, -48.5), (z00 + z11) / 2, 1e-12);
  // Cell (0, 1) splits along (1, 1)-(0, 2).
  const double z02 = GridVertex(run.terrain, 0, 2)[2];
  EXPECT_NEAR(TerrainHeight(run, -48.5, -45.5), (z11 + z02) / 2, 1e-12);
}

// A raster's grid of any shape, one vertex without a height: no triangle of the mesh touches it,
// the height there is not a number, and the cells away from it keep both triangles.
TEST(WorldMeshTest, ARastersGridLeavesOutTheTrianglesOfAMissingVertex) {
  ::Run run;
  run.info.terrain = RasterRecord{"dem.tif", {500000, 5000000, 0}, ""};
  constexpr int kRows = 4, kColumns = 3;  // rows along x, 2 units apart; columns along y
  ResizeTerrainGrid(&run.terrain, kRows, kColumns);
  for (int i = 0; i < kRows; ++i)
    for (int j = 0; j < kColumns; ++j) {
      double* v = GridVertex(run.terrain, i, j);
      v[0] = 2.0 * i - 3, v[1] = 2.0 * j - 2, v[2] = 100 + i + 0.5 * j;
    }
  run.terrain.missing.assign(VertexCount(run.terrain), 0);
  run.terrain.missing[VertexIndex(run.terrain, 1, 1)] = 1;
  FillGridTriangles(&run.terrain);
  const WorldMesh mesh = MakeWorldMesh(run, {});
  ASSERT_EQ(mesh.vertices.size(), 12u);  // every line of terrain.txt, in its order
  // 6 cells of 2 triangles; with the checkerboard split all four cells around (1, 1) (1 + 1 even)
  // have a diagonal ending there, so all eight of their triangles touch it and go.
  EXPECT_EQ(mesh.faces.size(), 12u - 8u);
  const auto missing = static_cast<int32_t>(VertexIndex(run.terrain, 1, 1));
  for (const MeshFace& f : mesh.faces) {
    EXPECT_NE(f.a, missing);
    EXPECT_NE(f.b, missing);
    EXPECT_NE(f.c, missing);
    EXPECT_EQ(f.object_id, 1);
  }
  EXPECT_TRUE(std::isnan(TerrainHeight(run, -1, 0)));           // at the missing vertex
  EXPECT_NEAR(TerrainHeight(run, 2, 1), 100 + 2.5 + 0.75, 1e-12);  // cell (2, 1), a plane
}

}  // namespace
