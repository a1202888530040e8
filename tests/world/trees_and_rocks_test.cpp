/*
 * Checks the trees and rocks the fixture places. Each stands on its own terrain vertex, 250
 * objects in all. Each tree's trunk and canopy capsules get the tree's sizes, positions, user data
 * and category bits. Each rock's rotation matrix is the one it records and puts its capsule axis
 * along the direction given by theta and phi.
 */
#include "world/trees_and_rocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "tests/support/world_fixture.h"
#include "world/world.h"
#include "world/terrain.h"
#include "world/world_constants.h"

namespace {

using TreesAndRocksTest = WorldTest;

// Objects are told apart by x and y alone, the place of a vertex.
std::pair<double, double> Key(const double* pos) { return {pos[0], pos[1]}; }

// The match is exact on all three values, so an object's position must be copied from a vertex
// rather than recomputed.
bool IsGridVertex(const World& world, const double* pos) {
  for (std::size_t k = 0; k < VertexCount(world.terrain_grid); ++k) {
    const double* v = GridVertexAt(world.terrain_grid, k);
    if (v[0] == pos[0] && v[1] == pos[1] && v[2] == pos[2]) return true;
  }
  return false;
}

TEST_F(TreesAndRocksTest, ObjectsStandOnDistinctTerrainVertices) {
  std::set<std::pair<double, double>> seen;
  for (const Tree& tree : world().trees) {
    EXPECT_TRUE(IsGridVertex(world(), tree.pos));
    EXPECT_TRUE(seen.insert(Key(tree.pos)).second);
  }
  for (const Rock& rock : world().rocks) {
    EXPECT_TRUE(IsGridVertex(world(), rock.pos));
    EXPECT_TRUE(seen.insert(Key(rock.pos)).second);
  }
  // 250 entries only if every tree and rock took a different vertex.
  EXPECT_EQ(seen.size(), 250u);
}

TEST_F(TreesAndRocksTest, TreeCapsulesHaveTheirSizesPlacesAndBits) {
  for (const Tree& record : world().trees) {
    const Tree* tree = &record;
    EXPECT_GE(tree->trunk_width, 0.15);
    EXPECT_LE(tree->trunk_width, 0.49965);
    EXPECT_GE(tree->trunk_height, 2.0);
    EXPECT_LE(tree->trunk_height, 3.998);
    // A canopy is at least half as wide as the trunk is tall, and at least 0.1 taller than it is
    // wide.
    EXPECT_GE(tree->canopy_width, tree->trunk_height / 2);
    EXPECT_GE(tree->canopy_height, tree->canopy_width + 0.1);
    EXPECT_FALSE(tree->canopy_hit);

    dReal radius, length;
    dGeomCCylinderGetParams(tree->trunk, &radius, &length);
    EXPECT_DOUBLE_EQ(radius, tree->trunk_width / 2);
    // Bottom tip 1.5 below the vertex, whatever the size.
    EXPECT_NEAR(dGeomGetPosition(tree->trunk)[2] - length / 2 - radius, tree->pos[2] - 1.5, 1e-12);
    // The canopy centre sits trunk_width below the trunk's top, with the trunk height measured up
    // from the vertex.
    EXPECT_NEAR(dGeomGetPosition(tree->canopy)[2], tree->pos[2] + tree->trunk_height - tree->trunk_width, 1e-12);
    dGeomCCylinderGetParams(tree->canopy, &radius, &length);
    // A capsule's full length is its cylinder length plus one cap radius at each end.
    EXPECT_NEAR(length + 2 * radius, tree->canopy_height, 1e-12);

    EXPECT_EQ(dGeomGetData(tree->trunk), tree);
    EXPECT_EQ(dGeomGetData(tree->canopy), tree);
    EXPECT_EQ(dGeomGetCategoryBits(tree->trunk), kTrunkBits);
    EXPECT_EQ(dGeomGetCategoryBits(tree->canopy), kCanopyBits);
    EXPECT_EQ(dGeomGetCollideBits(tree->canopy), kWorldCollideBits);
    const dReal* R = dGeomGetRotation(tree->canopy);
    // R[10] is the z-z entry of ODE's row-major 3 x 4 rotation; exactly 1 means the canopy axis is
    // vertical.
    EXPECT_EQ(R[10], 1.0);  // upright
  }
}

TEST_F(TreesAndRocksTest, RockLongAxisPointsAlongThetaAndPhi) {
  for (const Rock& record : world().rocks) {
    const Rock* rock = &record;
    EXPECT_GE(rock->width, 1.0);
    EXPECT_LE(rock->width, 2.998);
    EXPECT_GE(rock->length, rock->width + 0.1 - 1e-12);
    EXPECT_GE(rock->theta, 0.0);
    EXPECT_LT(rock->theta, kPi);
    EXPECT_GE(rock->phi, 0.0);
    EXPECT_LT(rock->phi, kPi / 10);

    const dReal* R = dGeomGetRotation(rock->geom);
    // Every fourth entry of an ODE 3 x 4 rotation is padding, so it is skipped.
    for (int k = 0; k < 12; ++k)
      if (k % 4 != 3) {
        EXPECT_EQ(R[k], rock->R[k]);
      }
    // Third column of R: the capsule's axis.
    EXPECT_NEAR(R[2], std::cos(rock->theta) * std::cos(rock->phi), 1e-12);
    EXPECT_NEAR(R[6], std::sin(rock->theta) * std::cos(rock->phi), 1e-12);
    // The axis is (cos θ cos φ, sin θ cos φ, sin φ): θ turns it within the ground plane and φ
    // tilts it up by less than π/10. For example, θ = 0 and φ = 0 point it along x.
    EXPECT_NEAR(R[10], std::sin(rock->phi), 1e-12);
    EXPECT_EQ(dGeomGetData(rock->geom), rock);
    EXPECT_EQ(dGeomGetCategoryBits(rock->geom), kRockBits);
  }
}

}  // namespace
