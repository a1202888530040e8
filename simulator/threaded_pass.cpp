/*
 * Runs one collision pass's ray and sphere tests on the worker pool, then replays their contacts
 * on the calling thread. Before the threads start, the calling thread computes every ray's box and
 * rising flag, so the workers only read the rays. Threads claim fixed-size chunks of rays through
 * an atomic counter, and each chunk writes only into its own Found. Thread 0 also tests the sphere
 * and, when ODE's mesh data is shared, every ray against the meshes. Afterwards each ray's ranges
 * in the chunk and mesh lists are merged by rank into TakeRayContact.
 */
#include "simulator/threaded_pass.h"

#include <algorithm>
#include <atomic>

#include "scanner/laser_fan.h"
#include "simulator/collision.h"
#include "simulator/ode_guard.h"
#include "simulator/simulator_constants.h"
#include "simulator/worker_pool.h"

namespace {

// Ray `ray` against the geom of `rank`: its contacts kept in `found` when there are any.
void TestPair(const CollisionIndex& index, dGeomID ray, int rank, ThreadedPass::Found* found) {
  dContactGeom contacts[kMaxContacts];
  const int n = CollideGeoms(ray, index.geoms[rank], kMaxContacts, contacts, sizeof(dContactGeom));
  if (n == 0) return;
  // `first` is the list's size before appending: with 5 contacts already kept and 2 from ODE, the
  // pair is {rank, 5, 2}, and its contacts land at 5 and 6.
  found->pairs.push_back({rank, static_cast<int>(found->contacts.size()), n});
  for (int i = 0; i < n; ++i)
    found->contacts.push_back({{contacts[i].pos[0], contacts[i].pos[1], contacts[i].pos[2]}, contacts[i].depth});
}

// Clears what the previous pass left in the chunk's Found. skip_meshes is set when thread 0 tests
// the meshes, so no mesh pair is found twice.
void TestChunk(ThreadedPass* pass, const CollisionIndex& index, const LaserFan& fan, int chunk, CandidateQuery* query,
               bool skip_meshes) {
  ThreadedPass::Found& found = pass->chunks[chunk];
  found.pairs.clear();
  found.contacts.clear();
  const int rays = static_cast<int>(fan.rays.size());
  // The last chunk may be short: with 100 rays and 32 per chunk, chunk 3 covers rays 96 to 99.
  const int end = std::min(rays, (chunk + 1) * kRaysPerChunk);
  for (int k = chunk * kRaysPerChunk; k < end; ++k) {
    // Each ray's pairs are contiguous in its chunk's list; a null ray gets an empty range.
    pass->pair_begin[k] = static_cast<int>(found.pairs.size());
    if (fan.rays[k] != nullptr) {
      // The query is this thread's own, so the search needs no lock; its candidates are
      // overwritten for each ray.
      FindRayCandidates(index, query, pass->boxes[k].data(), pass->rising[k] != 0);
      for (int rank : query->candidates)
        if (!skip_meshes || !pass->is_mesh[rank]) TestPair(index, fan.rays[k], rank, &found);
    }
    pass->pair_end[k] = static_cast<int>(found.pairs.size());
  }
}

// Every ray against the meshes whose boxes its box overlaps, ray by ray, meshes by rank.
void TestMeshes(ThreadedPass* pass, const CollisionIndex& index, const LaserFan& fan) {
  ThreadedPass::Found& found = pass->meshes;
  // Only the calling thread writes the one meshes list. mesh_ranks increases, so each ray's mesh
  // pairs come out in rank order for the merge.
  for (size_t k = 0; k < fan.rays.size(); ++k) {
    pass->mesh_begin[k] = static_cast<int>(found.pairs.size());
    if (fan.rays[k] != nullptr)
      for (int rank : pass->mesh_ranks)
        if (BoxesOverlap(pass->boxes[k].data(), index.bounds[rank].data())) TestPair(index, fan.rays[k], rank, &found);
    pass->mesh_end[k] = static_cast<int>(found.pairs.size());
  }
}

void TakePair(const CollisionIndex& index, const ThreadedPass::Found& found, const ThreadedPass::Pair& pair,
              LaserRay* record, CollisionOutcome* outcome) {
  for (int i = pair.first; i < pair.first + pair.count; ++i)
    TakeRayContact(outcome, record, index.geoms[pair.rank], found.contacts[i].pos, found.contacts[i].depth);
}

}  // namespace

bool MeshCollidersPerThread() {
  static const bool per_thread = dCheckConfiguration("ODE_EXT_mt_collisions") != 0;
  return per_thread;
}

void CollideThroughIndexOnThreads(ThreadedPass* pass, CollisionIndex* index, dSpaceID space, LaserFan* fan,
                                  dGeomID sphere, WorkerPool* pool, CollisionOutcome* outcome) {
  if (index->geoms.empty()) BuildCollisionIndex(index, space);
  const int ranks = static_cast<int>(index->geoms.size());
  // The mesh flags are rebuilt only when the rank count differs from the last pass's.
  if (static_cast<int>(pass->is_mesh.size()) != ranks) {
    pass->is_mesh.assign(ranks, 0);
    pass->mesh_ranks.clear();
    for (int rank = 0; rank < ranks; ++rank) {
      if (dGeomGetClass(index->geoms[rank]) != dTriMeshClass) continue;
      pass->is_mesh[rank] = 1;
      pass->mesh_ranks.push_back(rank);
    }
  }
  const int rays = static_cast<int>(fan->rays.size());
  // Rounded up: 100 rays at 32 per chunk give (100 + 31) / 32 = 4 chunks.
  const int chunks = (rays + kRaysPerChunk - 1) / kRaysPerChunk;
  pass->chunks.resize(chunks);
  pass->queries.resize(pool->threads);
  pass->boxes.resize(rays);
  // assign, not resize: null rays keep 0-to-0 ranges, which the merge reads as empty.
  pass->pair_begin.assign(rays, 0);
  pass->pair_end.assign(rays, 0);
  pass->mesh_begin.assign(rays, 0);
  pass->mesh_end.assign(rays, 0);
  pass->meshes.pairs.clear();
  pass->meshes.contacts.clear();
  // ODE computes a moved geom's box when it is first asked for it, writing to the geom: asked
  // here, on one thread, the threads then only read.
  pass->rising.resize(rays);
  for (int k = 0; k < rays; ++k) {
    if (fan->rays[k] == nullptr) continue;
    dGeomGetAABB(fan->rays[k], pass->boxes[k].data());
    pass->rising[k] = RayRises(fan->rays[k], pass->boxes[k].data()) ? 1 : 0;
  }

  // With per-thread mesh data, the chunks test the meshes and every mesh range stays empty.
  const bool meshes_here = !MeshCollidersPerThread();
  std::atomic<int> next_chunk{0};
  RunOnEveryThread(pool, [&](int thread) {
    if (thread == 0) {
      // The sphere's tests may meet the meshes too; their order does not matter (they only set a flag).
      if (sphere != nullptr) {
        dReal box[6];
        dGeomGetAABB(sphere, box);
        for (int rank = 0; rank < ranks; ++rank)
          if (BoxesOverlap(box, index->bounds[rank].data())) NearCallback(outcome, sphere, index->geoms[rank]);
      }
      if (meshes_here) TestMeshes(pass, *index, *fan);
    }
    for (;;) {
      // Relaxed order is enough: each number is handed out once, and results are read only after
      // RunOnEveryThread returns.
      const int chunk = next_chunk.fetch_add(1, std::memory_order_relaxed);
      if (chunk >= chunks) break;
      TestChunk(pass, *index, *fan, chunk, &pass->queries[thread], meshes_here);
    }
  });

  // The contacts in the order of the one-thread pass: each ray's pairs by rank, merging the
  // chunk's and the mesh tests' lists.
  for (int k = rays; k-- > 0;) {
    if (fan->rays[k] == nullptr) continue;
    auto* record = static_cast<LaserRay*>(dGeomGetData(fan->rays[k]));
    // Ray k was tested in chunk k / kRaysPerChunk, so its pairs are in that chunk's list.
    const ThreadedPass::Found& found = pass->chunks[k / kRaysPerChunk];
    int i = pass->pair_begin[k], j = pass->mesh_begin[k];
    while (i < pass->pair_end[k] || j < pass->mesh_end[k]) {
      // A merge by rank, where a mesh pair goes first only if its rank is lower. No rank appears
      // in both lists, so no geom's contacts are taken twice.
      const bool mesh_next =
          j < pass->mesh_end[k] && (i == pass->pair_end[k] || pass->meshes.pairs[j].rank < found.pairs[i].rank);
      if (mesh_next) {
        TakePair(*index, pass->meshes, pass->meshes.pairs[j++], record, outcome);
      } else {
        TakePair(*index, found, found.pairs[i++], record, outcome);
      }
    }
  }
}
