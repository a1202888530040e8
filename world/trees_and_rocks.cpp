#include "world/trees_and_rocks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/vectors.h"
#include "simulator/sim_state.h"
#include "world/geom_ids.h"
#include "world/world_constants.h"

namespace {

// One of 0, 0.001, ..., 0.999.
double Uniform() { return (std::rand() % 1000) / 1000.0; }

void DrawFreeVertex(const int occupied[kGridSize][kGridSize], int& a, int& b) {
  do {
    a = std::rand() % kGridSize;
    b = std::rand() % kGridSize;
  } while (occupied[a][b] != 0);
}

dGeomID MakeCapsule(double radius, double length, double x, double y, double z, const double* rotation,
                    void* record, unsigned categoryBits) {
  dGeomID geom = dCreateCCylinder(sim.space, radius, length);
  dGeomSetPosition(geom, x, y, z);
  if (rotation != nullptr) dGeomSetRotation(geom, rotation);
  dGeomSetData(geom, record);
  dGeomSetCategoryBits(geom, categoryBits);
  dGeomSetCollideBits(geom, kWorldCollideBits);
  RegisterGeomId(geom);
  return geom;
}

}  // namespace

Tree* MakeTree(int a, int b) {
  Tree* tree = new Tree{};
  tree->canopyhit = 0;
  CopyVector3(tree->pos, sim.TerrainGrid[a][b]);
  tree->trunkwidth = Uniform() * 0.35 + 0.15;
  tree->trunkheight = Uniform() * 2 + 2;
  tree->canopywidth = Uniform() * 1.75 + 0.25;
  if (tree->trunkheight / 2 > tree->canopywidth) tree->canopywidth = tree->trunkheight / 2;
  tree->canopyheight = Uniform() * 2.75 + 0.25;
  if (tree->canopywidth + 0.1 > tree->canopyheight) tree->canopyheight = tree->canopywidth + 0.1;

  const double x = tree->pos[0], y = tree->pos[1], z = tree->pos[2];
  tree->trunk = MakeCapsule(tree->trunkwidth / 2, tree->trunkheight - tree->trunkwidth + 1, x, y,
                            z + tree->trunkheight / 2 - 1, nullptr, tree, kTrunkBits);
  tree->canopy = MakeCapsule(tree->canopywidth / 2, tree->canopyheight - tree->canopywidth, x, y,
                             z + tree->trunkheight - tree->trunkwidth, nullptr, tree, kCanopyBits);
  return tree;
}

Rock* MakeRock(int a, int b) {
  Rock* rock = new Rock{};
  CopyVector3(rock->pos, sim.TerrainGrid[a][b]);
  rock->width = Uniform() * 2 + 1;
  rock->length = Uniform() * 3 + 1;
  if (rock->width + 0.1 > rock->length) rock->length = rock->width + 0.1;
  rock->theta = Uniform() * kPi;
  rock->phi = Uniform() * kPi / 10;

  // The capsule's own z axis must point along the long axis A; dRFrom2Axes makes B its x axis
  // and the part of N at right angles to B its y axis, leaving z = B x N = A.
  const double ct = std::cos(rock->theta), st = std::sin(rock->theta);
  const double cp = std::cos(rock->phi), sp = std::sin(rock->phi);
  const Vector3 A = {ct * cp, st * cp, sp};
  const Vector3 B = {-st * cp, ct * cp, 0};
  Vector3 N;
  CrossVector3(N, A, B);
  dRFrom2Axes(rock->R, B[0], B[1], B[2], N[0], N[1], N[2]);

  rock->geom = MakeCapsule(rock->width / 2, rock->length - rock->width, rock->pos[0], rock->pos[1], rock->pos[2],
                           rock->R, rock, kRockBits);
  return rock;
}

void PlaceTreesAndRocks() {
  int occupied[kGridSize][kGridSize] = {};
  int a = 0, b = 0;
  for (int t = 0; t < kTreeCount; ++t) {
    DrawFreeVertex(occupied, a, b);
    sim.trees[t] = MakeTree(a, b);
    std::printf("\n");
    occupied[a][b] = 1;
  }
  for (int r = 0; r < kRockCount; ++r) {
    DrawFreeVertex(occupied, a, b);
    sim.rocks[r] = MakeRock(a, b);
    occupied[a][b] = 2;
  }
}

void FreeTreesAndRocks() {
  for (Tree*& tree : sim.trees) {
    delete tree;
    tree = nullptr;
  }
  for (Rock*& rock : sim.rocks) {
    delete rock;
    rock = nullptr;
  }
}
