// Worlds from other seeds and other counts: the same generator, placement rules and identifier
// rule as the default world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/world_fixture.h"
#include "world/geom_ids.h"

namespace {

class SeededWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { dInitODE2(0); }
  void TearDown() override { dCloseODE(); }
};

// What tells two worlds apart: every height and every object's place and size.
std::vector<double> Fingerprint(const World& world) {
  std::vector<double> values;
  for (std::size_t k = 0; k < VertexCount(world.terrain_grid); ++k)
    values.push_back(GridVertexAt(world.terrain_grid, k)[2]);
  for (const Tree& tree : world.trees)
    values.insert(values.end(), {tree.pos[0], tree.pos[1], tree.trunk_width, tree.trunk_height, tree.canopy_width});
  for (const Rock& rock : world.rocks)
    values.insert(values.end(), {rock.pos[0], rock.pos[1], rock.width, rock.length, rock.theta, rock.phi});
  return values;
}

std::vector<double> WorldOfSeed(unsigned seed) {
  std::srand(seed);
  OwnWorld built;
  return Fingerprint(*built.world);
}

TEST_F(SeededWorldTest, OneSeedGivesOneWorldAndAnotherSeedAnother) {
  const std::vector<double> seven = WorldOfSeed(7);
  EXPECT_EQ(seven, WorldOfSeed(7));
  EXPECT_NE(seven, WorldOfSeed(8));
  EXPECT_NE(seven, WorldOfSeed(1));
  // The extremes of the range are worlds like any other.
  EXPECT_EQ(WorldOfSeed(4294967295u), WorldOfSeed(4294967295u));
  EXPECT_NE(WorldOfSeed(0), WorldOfSeed(4294967295u));
}

TEST_F(SeededWorldTest, CountsAreHonouredOnDistinctVerticesWithIdentifiersByTheFormula) {
  // Up to every vertex taken: the last objects find the last free vertices.
  const std::pair<int, int> counts[] = {{0, 0}, {1, 0}, {0, 1}, {7, 5}, {1089, 0}, {0, 1089}, {500, 589}};
  for (const auto& [tree_count, rock_count] : counts) {
    SCOPED_TRACE(testing::Message() << tree_count << " trees, " << rock_count << " rocks");
    std::srand(3);
    OwnWorld built(tree_count, rock_count);
    const World& world = *built.world;
    ASSERT_EQ(static_cast<int>(world.trees.size()), tree_count);
    ASSERT_EQ(static_cast<int>(world.rocks.size()), rock_count);
    EXPECT_EQ(GeomId(world, world.terrain_mesh), 1);
    std::set<std::pair<double, double>> places;
    for (int t = 0; t < tree_count; ++t) {
      EXPECT_EQ(GeomId(world, world.trees[t].trunk), 2 + 2 * t);
      EXPECT_EQ(GeomId(world, world.trees[t].canopy), 3 + 2 * t);
      places.insert({world.trees[t].pos[0], world.trees[t].pos[1]});
    }
    for (int r = 0; r < rock_count; ++r) {
      EXPECT_EQ(GeomId(world, world.rocks[r].geom), 2 + 2 * tree_count + r);
      places.insert({world.rocks[r].pos[0], world.rocks[r].pos[1]});
    }
    EXPECT_EQ(static_cast<int>(places.size()), tree_count + rock_count);
    // The next geom registered, the helicopter's, takes 2 + 2T + R.
    EXPECT_EQ(static_cast<int>(world.geom_ids.size()) + 1, 2 + 2 * tree_count + rock_count);
  }
}

}  // namespace
