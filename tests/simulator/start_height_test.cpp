// The start height rule, checked against the capsules' own geometry rather than ODE's tests:
// the sphere (radius 0.3) touches a capsule when its centre lies nearer to the capsule's axis
// segment than the two radii together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "simulator/start_height.h"
#include "tests/support/world_fixture.h"

namespace {

double DistanceToSegment(const double* p, const double* a, const double* b) {
  double ab[3], ap[3];
  for (int k = 0; k < 3; ++k) {
    ab[k] = b[k] - a[k];
    ap[k] = p[k] - a[k];
  }
  const double t = std::clamp((ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) /
                                  std::max(ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2], 1e-300),
                              0.0, 1.0);
  double d = 0;
  for (int k = 0; k < 3; ++k) d += (ap[k] - t * ab[k]) * (ap[k] - t * ab[k]);
  return std::sqrt(d);
}

// How far the sphere at p reaches into the nearest object (positive: touching), from the
// records alone: trunks and canopies upright on their vertex, rocks along theta and phi.
double Overlap(const World& world, const double* p) {
  double deepest = -1e9;
  auto capsule = [&](const double* centre, const double* axis, double length, double radius) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = centre[k] - axis[k] * length / 2;
      b[k] = centre[k] + axis[k] * length / 2;
    }
    deepest = std::max(deepest, radius + 0.3 - DistanceToSegment(p, a, b));
  };
  const double up[3] = {0, 0, 1};
  for (const Tree& tree : world.trees) {
    const double trunk[3] = {tree.pos[0], tree.pos[1], tree.pos[2] + tree.trunk_height / 2 - 1};
    capsule(trunk, up, tree.trunk_height - tree.trunk_width + 1, tree.trunk_width / 2);
    const double canopy[3] = {tree.pos[0], tree.pos[1], tree.pos[2] + tree.trunk_height - tree.trunk_width};
    capsule(canopy, up, tree.canopy_height - tree.canopy_width, tree.canopy_width / 2);
  }
  for (const Rock& rock : world.rocks) {
    const double axis[3] = {std::cos(rock.theta) * std::cos(rock.phi), std::sin(rock.theta) * std::cos(rock.phi),
                            std::sin(rock.phi)};
    capsule(rock.pos, axis, rock.length - rock.width, rock.width / 2);
  }
  return deepest;
}

class StartHeightTest : public ::testing::Test {
 protected:
  void SetUp() override { dInitODE2(0); }
  void TearDown() override { dCloseODE(); }
};

TEST_F(StartHeightTest, LowestClearHeightOverTheMiddleMatchesTheCapsulesGeometry) {
  int blocked = 0;
  // Seed 1 is the default world (it starts at 4.5); seed 5 is the first that does not.
  for (unsigned seed = 0; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::srand(seed);
    OwnWorld built;
    const World& world = *built.world;
    const double height = LowestClearHeight(world, 0, 0);
    const double clear[3] = {0, 0, height};
    EXPECT_LT(Overlap(world, clear), 0);
    EXPECT_FALSE(SphereTouchesWorld(world, clear));
    for (double below = 4.5; below < height; below += 0.5) {
      const double touched[3] = {0, 0, below};
      EXPECT_GT(Overlap(world, touched), 0) << "at " << below;
      EXPECT_TRUE(SphereTouchesWorld(world, touched)) << "at " << below;
    }
    if (seed == 1) {
      EXPECT_EQ(height, 4.5);
    }
    if (seed == 5) {
      EXPECT_EQ(height, 6.5);
    }
    blocked += height > 4.5 ? 1 : 0;
  }
  EXPECT_GT(blocked, 1);
}

}  // namespace
