#include "world/trees_and_rocks.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <cstdlib>
#include <vector>

#include "geometry/vectors.h"
#include "world/world.h"
#include "world/world_constants.h"

namespace {

// One of 0, 0.001, ..., 0.999.
double Uniform() { return (std::rand() % 1000) / 1000.0; }

// A vertex taken by nothing and not missing; `occupied` holds one entry per vertex of `grid`.
void DrawFreeVertex(const TerrainGrid& grid, const std::vector<unsigned char>& occupied, int& a, int& b) {
  do {
    a = std::rand() % grid.rows;
    b = std::rand() % grid.columns;
  } while (occupied[VertexIndex(grid, a, b)] != 0);
}

dGeomID MakeCapsule(World* world, double radius, double length, double x, double y, double z, const double* rotation,
                    void* record, unsigned category_bits, const bool* marked = nullptr) {
  dGeomID geom = dCreateCCylinder(world->space, radius, length);
  dGeomSetPosition(geom, x, y, z);
  if (rotation != nullptr) dGeomSetRotation(geom, rotation);
  dGeomSetData(geom, record);
  dGeomSetCategoryBits(geom, category_bits);
  dGeomSetCollideBits(geom, kWorldCollideBits);
  AddWorldObject(world, geom, marked);
  return geom;
}

}  // namespace

void MakeTree(World* world, Tree* tree, int a, int b) {
  *tree = Tree{};
  CopyVector3(tree->pos, GridVertex(world->terrain_grid, a, b));
  tree->trunk_width = Uniform() * 0.35 + 0.15;
  tree->trunk_height = Uniform() * 2 + 2;
  tree->canopy_width = Uniform() * 1.75 + 0.25;
  if (tree->trunk_height / 2 > tree->canopy_width) tree->canopy_width = tree->trunk_height / 2;
  tree->canopy_height = Uniform() * 2.75 + 0.25;
  if (tree->canopy_width + 0.1 > tree->canopy_height) tree->canopy_height = tree->canopy_width + 0.1;

  const double x = tree->pos[0], y = tree->pos[1], z = tree->pos[2];
  tree->trunk = MakeCapsule(world, tree->trunk_width / 2, tree->trunk_height - tree->trunk_width + 1, x, y,
                            z + tree->trunk_height / 2 - 1, nullptr, tree, kTrunkBits);
  tree->canopy = MakeCapsule(world, tree->canopy_width / 2, tree->canopy_height - tree->canopy_width, x, y,
                             z + tree->trunk_height - tree->trunk_width, nullptr, tree, kCanopyBits,
                             &tree->canopy_hit);
}

void MakeRock(World* world, Rock* rock, int a, int b) {
  *rock = Rock{};
  CopyVector3(rock->pos, GridVertex(world->terrain_grid, a, b));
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

  rock->geom = MakeCapsule(world, rock->width / 2, rock->length - rock->width, rock->pos[0], rock->pos[1], rock->pos[2],
                           rock->R, rock, kRockBits);
}

void PlaceTreesAndRocks(World* world, int tree_count, int rock_count) {
  // Each object takes a vertex of its own: more objects than vertices would draw for ever.
  const TerrainGrid& grid = world->terrain_grid;
  const long long vertices = static_cast<long long>(PresentVertexCount(grid));
  if (tree_count < 0 || rock_count < 0 || static_cast<long long>(tree_count) + rock_count > vertices) {
    throw std::invalid_argument("cannot place " + std::to_string(tree_count) + " trees and " +
                                std::to_string(rock_count) + " rocks on " + std::to_string(vertices) +
                                " terrain vertices");
  }
  // Sized before the first geom is made: each geom keeps its record's address.
  world->trees.assign(tree_count, Tree{});
  world->rocks.assign(rock_count, Rock{});
  enum : unsigned char { kFree, kTreeStands, kRockLies };
  enum : unsigned char { kMissing = kRockLies + 1 };
  std::vector<unsigned char> occupied(VertexCount(grid), kFree);
  for (std::size_t k = 0; k < occupied.size(); ++k)
    if (VertexMissing(grid, k)) occupied[k] = kMissing;
  int a = 0, b = 0;
  for (Tree& tree : world->trees) {
    DrawFreeVertex(grid, occupied, a, b);
    MakeTree(world, &tree, a, b);
    occupied[VertexIndex(grid, a, b)] = kTreeStands;
  }
  for (Rock& rock : world->rocks) {
    DrawFreeVertex(grid, occupied, a, b);
    MakeRock(world, &rock, a, b);
    occupied[VertexIndex(grid, a, b)] = kRockLies;
  }
}
