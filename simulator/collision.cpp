/*
 * Runs the step's collision pass and gathers its outcome. RunCollisionPass empties
 * state->last_pass and offers geom pairs in one of three ways: ODE's plain dSpaceCollide, the
 * collision index on this thread, or the index on a worker pool. NearCallback sorts each pair into
 * a helicopter touch or ray contacts, and TakeRayContact keeps each ray's nearest return in its
 * LaserRay record. MarkHitCanopies then applies the gathered canopy hits to the trees.
 */
#include "simulator/collision.h"

#include "scanner/laser_fan.h"
#include "simulator/collision_index.h"
#include "simulator/ode_guard.h"
#include "simulator/sim_state.h"
#include "simulator/threaded_pass.h"
#include "simulator/worker_pool.h"
#include "world/trees_and_rocks.h"
#include "world/world_constants.h"

void ClearCollisionOutcome(CollisionOutcome* outcome) {
  outcome->helicopter_touches = false;
  outcome->contacts.clear();
  outcome->canopies_hit.clear();
}

void TakeRayContact(CollisionOutcome* outcome, LaserRay* record, dGeomID other, const dReal* pos, dReal depth) {
  // Every contact becomes a marker, even one that is not kept as the return.
  outcome->contacts.push_back({pos[0], pos[1], pos[2]});
  // The ray begins at the pattern's min_range: its depth counts from there.
  const double range = record->start + depth;
  // ODE reports the contacts of a ray and a mesh in no order of distance: a farther one
  // must not hide a nearer one that comes after it.
  if (record->range < range) return;
  // A contact is kept when it is no farther than the return so far. Ranges 4.0 then 3.5 keep 3.5,
  // and 3.5 then 4.0 also keep 3.5.
  record->category = static_cast<int32_t>(dGeomGetCategoryBits(other));
  record->hit_geom = other;
  // A canopy geom's data is its Tree. The tree is added once per accepted canopy contact, so the
  // same tree may appear more than once.
  if (record->category == static_cast<int32_t>(kCanopyBits))
    outcome->canopies_hit.push_back(static_cast<Tree*>(dGeomGetData(other)));
  record->range = range;
}

void NearCallback(void* data, dGeomID o1, dGeomID o2) {
  auto* outcome = static_cast<CollisionOutcome*>(data);
  dContact contacts[kMaxContacts];
  // Up to kMaxContacts contacts are written, with a stride of sizeof(dContact), into the geom
  // field of each dContact.
  const int n = CollideGeoms(o1, o2, kMaxContacts, &contacts[0].geom, sizeof(dContact));
  if (n == 0) return;
  const bool ray_first = dGeomGetClass(o1) == dRayClass;
  if (!ray_first && dGeomGetClass(o2) != dRayClass) {
    // Only the helicopter's sphere meets the world otherwise.
    if (dGeomGetCategoryBits(o1) == kHelicopterBits || dGeomGetCategoryBits(o2) == kHelicopterBits)
      outcome->helicopter_touches = true;
    return;
  }

  const dGeomID other = ray_first ? o2 : o1;
  // The ray's geom data is its LaserRay record, which collects the ray's return.
  auto* record = static_cast<LaserRay*>(dGeomGetData(ray_first ? o1 : o2));
  for (int i = 0; i < n; ++i) TakeRayContact(outcome, record, other, contacts[i].geom.pos, contacts[i].geom.depth);
}

void CollideAllPairs(dSpaceID space, void* data, dNearCallback* callback) { dSpaceCollide(space, data, callback); }

void CollideThroughIndex(CollisionIndex* index, dSpaceID space, const LaserFan& fan, dGeomID sphere, void* data,
                         dNearCallback* callback) {
  // The index is built from the space only while it holds no geoms, so later calls reuse it.
  if (index->geoms.empty()) BuildCollisionIndex(index, space);
  dReal box[6];
  // k-- > 0 walks from the last ray down to index 0, the order the full pass offers them in. An
  // empty fan skips the loop.
  for (std::size_t k = fan.rays.size(); k-- > 0;) {
    dGeomID ray = fan.rays[k];
    if (ray == nullptr) continue;
    dGeomGetAABB(ray, box);
    FindRayCandidates(index, box, RayRises(ray, box));
    for (int rank : index->candidates) callback(data, ray, index->geoms[rank]);
  }
  if (sphere == nullptr) return;
  dGeomGetAABB(sphere, box);
  // The sphere is tested against every indexed geom's box, in rank order.
  for (size_t rank = 0; rank < index->geoms.size(); ++rank)
    if (BoxesOverlap(box, index->bounds[rank].data())) callback(data, sphere, index->geoms[rank]);
}

void RunCollisionPass(SimState* state) {
  ClearCollisionOutcome(&state->last_pass);
  if (state->literal_collision_pass) {
    CollideAllPairs(state->space, &state->last_pass, NearCallback);
  } else if (state->threads > 1) {
    // A new pool is started when there is none or when its thread count differs from the one
    // asked.
    if (state->workers == nullptr || state->workers->threads != state->threads) {
      state->workers = StartWorkerPool(state->threads);
      // Fewer threads than asked when the system had no more: the outcome is the same.
      state->threads = state->workers->threads;
    }
    CollideThroughIndexOnThreads(&state->threaded_pass, &state->collision_index, state->space, &state->fan,
                                 state->helicopter.sphere, state->workers.get(), &state->last_pass);
  } else {
    CollideThroughIndex(&state->collision_index, state->space, state->fan, state->helicopter.sphere,
                        &state->last_pass, NearCallback);
  }
}

void MarkHitCanopies(const CollisionOutcome& outcome) {
  // A tree listed twice just sets its flag again.
  for (Tree* tree : outcome.canopies_hit) tree->canopy_hit = true;
}
