/*
 * Generates the terrain's heights: FillTerrainGrid lays out x and y and draws the four corners,
 * then SubdivideSquare fills each square's centre and edge midpoints from their neighbours plus a
 * clamped random deviate, and recurses into its quarters. The order of these calls fixes the order
 * of draws from rand, and so the world.
 */
#include "world/terrain.h"

#include <cmath>
#include <cstdlib>

#include "world/terrain_mesh.h"
#include "world/world.h"
#include "world/world_constants.h"

namespace {

double& Height(World* world, int i, int j) { return GridVertex(world->terrain_grid, i, j)[2]; }

bool InGrid(int k) { return k >= 0 && k < kGridSize; }

// Heights are added in the order given: the sum's rounding is part of the world.
void SetMidpoint(World* world, int i, int j, int end1i, int end1j, int end2i, int end2j, int ci, int cj, int ni,
                 int nj, double sigma) {
  double sum = Height(world, end1i, end1j) + Height(world, end2i, end2j) + Height(world, ci, cj);
  double mean;
  // (ni, nj) is the centre of the square across the edge; when it is off the grid, or still
  // exactly 0 (not filled yet, or clamped there), it is left out and only three heights are
  // averaged.
  if (InGrid(ni) && InGrid(nj) && Height(world, ni, nj) != 0.0) {
    mean = (sum + Height(world, ni, nj)) / 4;
  } else {
    mean = sum / 3;
  }
  Height(world, i, j) = mean;
  Height(world, i, j) += GaussianRandom(sigma, 0);
  ClampHeight(Height(world, i, j));
}

}  // namespace

// The division is integer and comes first: k = 1 gives 100 / 32 = 3, so -47; k = 32 gives 50.
double GridCoordinate(int k) { return static_cast<double>((100 * k) / 32 - 50); }

double GaussianRandom(double sigma, double mean) {
  const double u1 = (std::rand() % 10000) / 10000.0;
  const double u2 = (std::rand() % 10000) / 10000.0;
  return std::cos(kPi * u2) * std::sqrt(-2 * std::log(u1)) * sigma + mean;
}

void ClampHeight(double& h) {
  if (h > kMaxHeight) {
    h = kMaxHeight;
  } else if (h < 0 || std::isnan(h)) {
    h = 0;
  }
}

void SubdivideSquare(World* world, int i0, int i1, int j0, int j1) {
  if (!InGrid(i0) || !InGrid(i1) || !InGrid(j0) || !InGrid(j1)) return;
  // A square of side 1 has no midpoints; from 32 the sides halve down to 2, the last squares that
  // fill anything.
  if (i1 - i0 == 1) return;

  const int mi = (i0 + i1) / 2;
  const int mj = (j0 + j1) / 2;
  const int h = (i1 - i0) / 2;
  auto grid = [world](int i, int j) { return GridVertex(world->terrain_grid, i, j); };

  Height(world, mi, mj) =
      (Height(world, i0, j0) + Height(world, i0, j1) + Height(world, i1, j0) + Height(world, i1, j1)) / 4;
  // The spread falls with the square's size: for the whole grid the centre is 50 units in x from
  // the corner, so sigma = sqrt((1.5 x 50)^0.75), about 5.
  const double sigma_centre = std::sqrt(std::pow(1.5 * (grid(mi, mj)[0] - grid(i0, j0)[0]), 0.75));
  Height(world, mi, mj) += GaussianRandom(sigma_centre, 0);
  ClampHeight(Height(world, mi, mj));

  const double sigma_edge = std::sqrt(std::pow(1.1 * (grid(i0, j1)[1] - grid(i0, j0)[1]) / 2, 0.75));
  SetMidpoint(world, i0, mj, i0, j0, i0, j1, mi, mj, i0 - h, mj, sigma_edge);
  SetMidpoint(world, i1, mj, i1, j0, i1, j1, mi, mj, i1 + h, mj, sigma_edge);
  SetMidpoint(world, mi, j0, i0, j0, i1, j0, mi, mj, mi, j0 - h, sigma_edge);
  SetMidpoint(world, mi, j1, i0, j1, i1, j1, mi, mj, mi, j1 + h, sigma_edge);

  SubdivideSquare(world, i0, mi, j0, mj);
  SubdivideSquare(world, mi, i1, j0, mj);
  SubdivideSquare(world, i0, mi, mj, j1);
  SubdivideSquare(world, mi, i1, mj, j1);
}

void FillTerrainGrid(World* world) {
  // Resizing zeroes every height, which SetMidpoint reads as not computed yet.
  ResizeTerrainGrid(&world->terrain_grid, kGridSize, kGridSize);
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      GridVertex(world->terrain_grid, i, j)[0] = GridCoordinate(i);
      GridVertex(world->terrain_grid, i, j)[1] = GridCoordinate(j);
    }
  }
  const int last = kGridSize - 1;
  const int corners[4][2] = {{0, 0}, {0, last}, {last, 0}, {last, last}};
  for (const auto& corner : corners) {
    Height(world, corner[0], corner[1]) = GaussianRandom(0.75, 1.5);
    ClampHeight(Height(world, corner[0], corner[1]));
  }
  SubdivideSquare(world, 0, last, 0, last);
}

void BuildTerrain(World* world, dSpaceID space) {
  world->space = space;
  FillTerrainGrid(world);
  BuildTerrainMesh(world);
}
