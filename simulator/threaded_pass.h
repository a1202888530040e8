// The indexed collision pass with its tests spread over threads: the same outcome as
// CollideThroughIndex with NearCallback, whatever the number of threads.
//
// The threads only test: each takes chunks of rays in turn, finds each ray's candidates and asks
// ODE for its contacts with them, and keeps the contacts aside. When all are done, the calling
// thread takes every contact into the rays' records, the markers and the canopy hits in the order
// of the one-thread pass (rays from the pattern's last to its first, each ray's geoms by rank, each
// pair's contacts as ODE gave them), so ties, markers and canopy hits come out the same.
//
// ODE keeps the working data of its mesh colliders per thread only when it is built with
// thread-local storage ("ODE_EXT_mt_collisions" in its configuration); otherwise one copy serves
// every thread, and the tests against meshes (the terrain) all run on the calling thread while
// the workers take the rest.
#pragma once

#include <ode/ode.h>

#include <array>
#include <vector>

#include "simulator/collision_index.h"

struct CollisionOutcome;
struct LaserFan;
struct WorkerPool;

struct ThreadedPass {
  // One contact as the pass needs it: where, and how far along the ray.
  struct Contact {
    dReal pos[3];
    dReal depth;
  };
  // A ray's pair with the geom of `rank` that touched: its contacts[first .. first + count).
  struct Pair {
    int rank;
    int first;
    int count;
  };
  // What one chunk of rays (or the calling thread's mesh tests) found. Each on a cache line of its
  // own: neighbouring chunks are filled by different threads at once.
  struct alignas(64) Found {
    std::vector<Pair> pairs;
    std::vector<Contact> contacts;
  };
  std::vector<Found> chunks;  // by chunk of rays
  Found meshes;               // the mesh tests, when they run on the calling thread
  // Per ray: its pairs in its chunk's and in the mesh tests' lists, [begin, end).
  std::vector<int> pair_begin, pair_end, mesh_begin, mesh_end;
  std::vector<std::array<dReal, 6>> boxes;  // per ray: its box, made before the threads start
  std::vector<uint8_t> rising;              // per ray: RayRises, found with its box
  std::vector<CandidateQuery> queries;      // per thread
  std::vector<char> is_mesh;                // per rank of the index
  std::vector<int> mesh_ranks;              // the ranks of the meshes, increasing
};

// The pass of CollideThroughIndex(index, space, *fan, sphere, outcome, NearCallback), its tests on
// the pool's threads. Builds the index on first use. The rays must not be touched by anyone else
// while it runs.
void CollideThroughIndexOnThreads(ThreadedPass* pass, CollisionIndex* index, dSpaceID space, LaserFan* fan,
                                  dGeomID sphere, WorkerPool* pool, CollisionOutcome* outcome);
// Whether ODE gives each thread its own mesh collider data.
bool MeshCollidersPerThread();
