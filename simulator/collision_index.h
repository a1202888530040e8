// A cheap spatial index over the world's static geoms, so that the collision pass offers each
// laser ray only the few geoms whose bounds it can reach, in the order in which a full pass over
// the simple space would have offered them.
//
// The simple space keeps its geoms newest first and offers a pair (g1, g2) for every g2 after g1.
// The world's geoms never move after the build, so their order in the space never changes and
// lies after every ray and the helicopter's sphere; the index records that order as a rank and
// hands each ray its candidates in rank order. Canopy marks and depth ties depend on it.
#pragma once

#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <vector>

struct CollisionIndex {
  std::vector<dGeomID> geoms;                 // world geoms by rank: the space's order
  std::vector<std::array<dReal, 6>> bounds;   // their axis-aligned boxes, as ODE computes them
  std::vector<int> large;                     // ranks too big for the grid: offered to every ray

  // A grid over the xy extent of the other world geoms; each cell lists the ranks whose box
  // overlaps it, packed cell after cell.
  double x0 = 0, y0 = 0, cell_size = 1;
  int columns = 0, rows = 0;
  std::vector<int> cell_start;  // ranks of cell c: cell_ranks[cell_start[c] .. cell_start[c + 1])
  std::vector<int> cell_ranks;
  // The highest top of the boxes of each cell, and of every world geom: a ray's box that starts
  // above it overlaps none of them (most rays cast upwards).
  std::vector<dReal> cell_top;
  dReal top = 0;

  // The triangles of each mesh geom among them (the terrain, objects from meshes), bucketed by a
  // grid over the mesh's xy box for the swept path's test. Only triangle numbers are kept: the
  // corners are read from ODE when asked, so a mesh of tens of millions of triangles costs a few
  // bytes a triangle here.
  struct MeshBuckets {
    int rank = 0;
    double x0 = 0, y0 = 0, cell_size = 1;
    int columns = 1, rows = 1;
    std::vector<uint32_t> cell_start;  // triangles of cell c: cell_triangles[cell_start[c] .. cell_start[c + 1])
    std::vector<uint32_t> cell_triangles;
  };
  std::vector<MeshBuckets> meshes;

  // Scratch for one query, kept to spare an allocation per ray.
  std::vector<uint32_t> seen;  // per rank: the query that last took it
  uint32_t query = 0;
  std::vector<int> candidates;
};

// Scratch for the queries of one thread other than the index's own. Each on a cache line of its
// own: the threads' queries sit side by side and are written at every ray.
struct alignas(64) CandidateQuery {
  std::vector<uint32_t> seen;
  uint32_t query = 0;
  std::vector<int> candidates;
};

// Records the world geoms of space (terrain, trunks, canopies, rocks) in the space's order.
void BuildCollisionIndex(CollisionIndex* index, dSpaceID space);
// The ranks of the world geoms whose boxes overlap `box` (minx, maxx, miny, maxy, minz, maxz),
// in increasing rank, into index->candidates.
void FindCandidates(CollisionIndex* index, const dReal* box);
// The same into query->candidates, with the query's own scratch: queries with scratch of their
// own may run on several threads at once.
void FindCandidates(const CollisionIndex& index, CandidateQuery* query, const dReal* box);
// For a ray, whose box is `box`: the ranks of FindCandidates whose cells the ray's path crosses,
// which are all that can meet it. `rising` says which diagonal of its box the ray runs along
// (RayRises).
void FindRayCandidates(CollisionIndex* index, const dReal* box, bool rising);
void FindRayCandidates(const CollisionIndex& index, CandidateQuery* query, const dReal* box, bool rising);
// Whether the ray, whose box is `box` (as dGeomGetAABB gives it), runs from its box's lowest x and
// y to their highest.
bool RayRises(dGeomID ray, const dReal* box);
// ODE's own test of two boxes before it offers a pair.
bool BoxesOverlap(const dReal* a, const dReal* b);
