#include "simulator/collision.h"

#include "scanner/laser_fan.h"
#include "simulator/collision_index.h"
#include "simulator/sim_state.h"
#include "world/trees_and_rocks.h"
#include "world/world_constants.h"

void ClearCollisionOutcome(CollisionOutcome* outcome) {
  outcome->helicoptertouches = false;
  outcome->contacts.clear();
  outcome->canopieshit.clear();
}

void NearCallback(void* data, dGeomID o1, dGeomID o2) {
  auto* outcome = static_cast<CollisionOutcome*>(data);
  dContact contacts[kMaxContacts];
  const int n = dCollide(o1, o2, kMaxContacts, &contacts[0].geom, sizeof(dContact));
  if (n == 0) return;
  const bool rayFirst = dGeomGetClass(o1) == dRayClass;
  if (!rayFirst && dGeomGetClass(o2) != dRayClass) {
    // Only the helicopter's sphere meets the world otherwise.
    if (dGeomGetCategoryBits(o1) == kHelicopterBits || dGeomGetCategoryBits(o2) == kHelicopterBits)
      outcome->helicoptertouches = true;
    return;
  }

  const dGeomID other = rayFirst ? o2 : o1;
  auto* record = static_cast<LaserRay*>(dGeomGetData(rayFirst ? o1 : o2));
  for (int i = 0; i < n; ++i) {
    const dContactGeom& contact = contacts[i].geom;
    outcome->contacts.push_back({contact.pos[0], contact.pos[1], contact.pos[2]});
    // ODE reports the contacts of a ray and a mesh in no order of distance: a farther one
    // must not hide a nearer one that comes after it.
    if (record->range < contact.depth) continue;
    record->category = static_cast<int32_t>(dGeomGetCategoryBits(other));
    record->hitgeom = other;
    if (record->category == static_cast<int32_t>(kCanopyBits))
      outcome->canopieshit.push_back(static_cast<Tree*>(dGeomGetData(other)));
    record->range = contact.depth;
  }
}

void CollideAllPairs(dSpaceID space, void* data, dNearCallback* callback) { dSpaceCollide(space, data, callback); }

void CollideThroughIndex(CollisionIndex* index, dSpaceID space, const LaserFan& fan, dGeomID heligeom, void* data,
                         dNearCallback* callback) {
  if (index->geoms.empty()) BuildCollisionIndex(index, space);
  dReal box[6];
  for (int i = kAzimuthCount - 1; i >= 0; --i) {
    for (int j = kElevationCount - 1; j >= 0; --j) {
      dGeomID ray = fan.rays[i][j];
      if (ray == nullptr) continue;
      dGeomGetAABB(ray, box);
      FindCandidates(index, box);
      for (int rank : index->candidates) callback(data, ray, index->geoms[rank]);
    }
  }
  if (heligeom == nullptr) return;
  dGeomGetAABB(heligeom, box);
  for (size_t rank = 0; rank < index->geoms.size(); ++rank)
    if (BoxesOverlap(box, index->bounds[rank].data())) callback(data, heligeom, index->geoms[rank]);
}

void RunCollisionPass(SimState* state) {
  ClearCollisionOutcome(&state->lastpass);
  if (state->literalcollisionpass) {
    CollideAllPairs(state->space, &state->lastpass, NearCallback);
  } else {
    CollideThroughIndex(&state->collisionindex, state->space, state->fan, state->helicopter.heligeom,
                        &state->lastpass, NearCallback);
  }
}

void MarkHitCanopies(const CollisionOutcome& outcome) {
  for (Tree* tree : outcome.canopieshit) tree->canopyhit = true;
}
