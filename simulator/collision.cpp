#include "simulator/collision.h"

#include <drawstuff/drawstuff.h>

#include "scanner/laser_fan.h"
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
  for (int i = 0; i < n; ++i) {
    const dContactGeom& contact = contacts[i].geom;
    const bool rayFirst = dGeomGetClass(o1) == dRayClass;
    if (rayFirst || dGeomGetClass(o2) == dRayClass) {
      // Markers take the window's colour at this point of the step: white.
      dMatrix3 identity;
      dRSetIdentity(identity);
      dsDrawSphereD(contact.pos, identity, kMarkerRadius);

      const dGeomID other = rayFirst ? o2 : o1;
      auto* record = static_cast<LaserRay*>(dGeomGetData(rayFirst ? o1 : o2));
      // ODE reports the contacts of a ray and a mesh in no order of distance: a farther one
      // must not hide a nearer one that comes after it.
      if (record->range < contact.depth) continue;
      record->category = static_cast<int32_t>(dGeomGetCategoryBits(other));
      record->hitgeom = other;
      if (record->category == static_cast<int32_t>(kCanopyBits)) static_cast<Tree*>(dGeomGetData(other))->canopyhit = 1;
      record->range = contact.depth;
    } else if (dGeomGetCategoryBits(o1) == kHelicopterBits || dGeomGetCategoryBits(o2) == kHelicopterBits) {
      sim.collisionflag = 1;
      return;
    }
  }
}

void RunCollisionPass() { dSpaceCollide(sim.space, nullptr, NearCallback); }
