#include "simulator/collision.h"

#include <drawstuff/drawstuff.h>

#include "scanner/laser_fan.h"
#include "simulator/collision_index.h"
#include "simulator/sim_state.h"
#include "world/trees_and_rocks.h"
#include "world/world_constants.h"

namespace {

constexpr int kMaxContacts = 40;
constexpr float kMarkerRadius = 0.05f;

}  // namespace

void NearCallback(void* /*data*/, dGeomID o1, dGeomID o2) {
  dContact contacts[kMaxContacts];
  const int n = dCollide(o1, o2, kMaxContacts, &contacts[0].geom, sizeof(dContact));
  if (n == 0) return;
  const bool rayFirst = dGeomGetClass(o1) == dRayClass;
  if (!rayFirst && dGeomGetClass(o2) != dRayClass) {
    // Only the helicopter's sphere meets the world otherwise.
    if (dGeomGetCategoryBits(o1) == kHelicopterBits || dGeomGetCategoryBits(o2) == kHelicopterBits)
      sim.collisionflag = 1;
    return;
  }

  const dGeomID other = rayFirst ? o2 : o1;
  auto* record = static_cast<LaserRay*>(dGeomGetData(rayFirst ? o1 : o2));
  dMatrix3 identity;
  dRSetIdentity(identity);
  for (int i = 0; i < n; ++i) {
    const dContactGeom& contact = contacts[i].geom;
    // Markers take the window's colour at this point of the step: white.
    dsDrawSphereD(contact.pos, identity, kMarkerRadius);
    // ODE reports the contacts of a ray and a mesh in no order of distance: a farther one
    // must not hide a nearer one that comes after it.
    if (record->range < contact.depth) continue;
    record->category = static_cast<int32_t>(dGeomGetCategoryBits(other));
    record->hitgeom = other;
    if (record->category == static_cast<int32_t>(kCanopyBits)) static_cast<Tree*>(dGeomGetData(other))->canopyhit = 1;
    record->range = contact.depth;
  }
}

void CollideAllPairs(void* data, dNearCallback* callback) { dSpaceCollide(sim.space, data, callback); }

void CollideThroughIndex(void* data, dNearCallback* callback) {
  CollisionIndex& index = sim.collisionindex;
  if (index.geoms.empty()) BuildCollisionIndex(index, sim.space);
  dReal box[6];
  for (int i = kAzimuthCount - 1; i >= 0; --i) {
    for (int j = kElevationCount - 1; j >= 0; --j) {
      dGeomID ray = sim.rays[i][j];
      if (ray == nullptr) continue;
      dGeomGetAABB(ray, box);
      FindCandidates(index, box);
      for (int rank : index.candidates) callback(data, ray, index.geoms[rank]);
    }
  }
  if (sim.heligeom == nullptr) return;
  dGeomGetAABB(sim.heligeom, box);
  for (size_t rank = 0; rank < index.geoms.size(); ++rank)
    if (BoxesOverlap(box, index.bounds[rank].data())) callback(data, sim.heligeom, index.geoms[rank]);
}

void RunCollisionPass() {
  if (sim.literalcollisionpass) {
    CollideAllPairs(nullptr, NearCallback);
  } else {
    CollideThroughIndex(nullptr, NearCallback);
  }
}
