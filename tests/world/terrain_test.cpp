/*
 * Tests the terrain generator piece by piece: height clamping, the Gaussian draw, the whole-number
 * grid coordinates, the heights of the fixture's world, the number of rand() values the terrain
 * consumes, and SubdivideSquare on squares it must leave alone. Several tests reseed std::rand and
 * compare the value drawn next. They hold only while each function takes a fixed number of draws.
 */
#include "world/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/world_fixture.h"
#include "world/world.h"

namespace {

using TerrainTest = WorldTest;

TEST(ClampHeightTest, KeepsHeightsWithinZeroToThree) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in, out;
  } cases[] = {{1.25, 1.25}, {0.0, 0.0}, {3.0, 3.0}, {3.5, 3.0},   {-0.1, 0.0},
               {inf, 3.0},   {-inf, 0.0}, {std::nan(""), 0.0}};
  for (const auto& c : cases) {
    double h = c.in;
    ClampHeight(h);
    EXPECT_EQ(h, c.out) << "input " << c.in;
  }
}

TEST(GaussianRandomTest, ZeroFirstUniformGivesInfiniteDeviateThatClampsToALimit) {
  // Find a seed whose first draw is a multiple of 10000: u1 is then exactly 0.
  unsigned seed = 1;
  for (;; ++seed) {
    std::srand(seed);
    if (std::rand() % 10000 == 0) break;
  }
  std::srand(seed);
  // An infinite deviate's sign is not fixed by the test, so the clamped height may be either
  // limit.
  double h = 1.0 + GaussianRandom(1.0, 0.0);
  EXPECT_TRUE(std::isinf(h));
  ClampHeight(h);
  EXPECT_TRUE(h == 0.0 || h == 3.0);
}

TEST(GaussianRandomTest, DrawsExactlyTwoValues) {
  std::srand(7);
  GaussianRandom(1.0, 0.0);
  // The value after GaussianRandom must equal the third rand() from the same seed, which holds
  // only if exactly two were consumed.
  const int next = std::rand();
  std::srand(7);
  std::rand();
  std::rand();
  EXPECT_EQ(std::rand(), next);
}

TEST(GridCoordinateTest, TruncatesTowardsWholeNumbers) {
  // The table matches truncating k * 100 / 32 before subtracting 50: for k = 1, 3.125 truncates to
  // 3, giving -47; for k = 17, 53.125 truncates to 53, giving 3.
  const int expected[33] = {-50, -47, -44, -41, -38, -35, -32, -29, -25, -22, -19, -16, -13, -10, -7, -4, 0,
                            3,   6,   9,   12,  15,  18,  21,  25,  28,  31,  34,  37,  40,  43,  46, 50};
  for (int k = 0; k < 33; ++k) EXPECT_EQ(GridCoordinate(k), expected[k]) << "k " << k;
}

TEST_F(TerrainTest, GridHasWholeCoordinatesAndClampedHeights) {
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      const double* v = GridVertex(world().terrain_grid, i, j);
      EXPECT_EQ(v[0], GridCoordinate(i));
      EXPECT_EQ(v[1], GridCoordinate(j));
      EXPECT_GE(v[2], 0.0);
      EXPECT_LE(v[2], 3.0);
    }
}

TEST_F(TerrainTest, TerrainTakesExactly3418RandValuesBeforeTheTrees) {
  // Refill the heights from the start of the sequence: the same grid, then the tree's first draw.
  std::srand(1);
  // The 3418 values the terrain takes plus one more, the value the trees would draw first.
  std::vector<int> sequence(3419);
  for (int& value : sequence) value = std::rand();

  auto refilled = std::make_unique<World>();
  std::srand(1);
  // Comparing with world() holds only if the fixture's world was also filled from seed 1.
  FillTerrainGrid(refilled.get());
  EXPECT_EQ(std::rand(), sequence[3418]);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) EXPECT_EQ(GridVertex(refilled->terrain_grid, i, j)[2], GridVertex(world().terrain_grid, i, j)[2]);
}

TEST_F(TerrainTest, SubdivideSquareIgnoresCellsAndIndicesOutsideTheGrid) {
  const struct {
    int i0, i1, j0, j1;
  } cases[] = {{3, 4, 3, 4}, {-1, 1, 0, 2}, {0, 33, 0, 32}, {0, 2, -2, 0}, {31, 33, 31, 33}};
  for (const auto& c : cases) {
    auto before = std::make_unique<World>();
    // The heights are copied aside because SubdivideSquare works on world() itself.
    ResizeTerrainGrid(&before->terrain_grid, kGridSize, kGridSize);
    for (int i = 0; i < kGridSize; ++i)
      for (int j = 0; j < kGridSize; ++j) GridVertex(before->terrain_grid, i, j)[2] = GridVertex(world().terrain_grid, i, j)[2];
    std::srand(11);
    SubdivideSquare(&world(), c.i0, c.i1, c.j0, c.j1);
    const int next = std::rand();
    std::srand(11);
    EXPECT_EQ(next, std::rand()) << "square " << c.i0 << ".." << c.i1 << " x " << c.j0 << ".." << c.j1;
    for (int i = 0; i < kGridSize; ++i)
      for (int j = 0; j < kGridSize; ++j) ASSERT_EQ(GridVertex(world().terrain_grid, i, j)[2], GridVertex(before->terrain_grid, i, j)[2]);
  }
}

}  // namespace
