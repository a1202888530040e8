#include "simulator/start_height.h"

#include <ode/ode.h>

#include <algorithm>
#include <limits>

#include "simulator/ode_guard.h"
#include "simulator/simulator_constants.h"
#include "world/world.h"

namespace {

// Boxes first, as the collision pass does: the terrain mesh is asked only when the sphere comes
// down to its box.
bool Touches(dGeomID sphere, dGeomID geom) {
  if (geom == nullptr) return false;
  dReal a[6], b[6];
  dGeomGetAABB(sphere, a);
  dGeomGetAABB(geom, b);
  for (int k = 0; k < 3; ++k)
    if (a[2 * k] > b[2 * k + 1] || b[2 * k] > a[2 * k + 1]) return false;
  dContactGeom contacts[kMaxContacts];
  return CollideGeoms(sphere, geom, kMaxContacts, contacts, sizeof(dContactGeom)) > 0;
}

}  // namespace

bool SphereTouchesWorld(const World& world, const double* pos) {
  // A sphere of no space: the world's space, and so the order of its geoms, is left as it was.
  const dGeomID sphere = dCreateSphere(nullptr, kSphereRadius);
  dGeomSetPosition(sphere, pos[0], pos[1], pos[2]);
  bool touches = false;
  for (const WorldObject& object : world.objects) touches = touches || Touches(sphere, object.geom);
  dGeomDestroy(sphere);
  return touches;
}

double LowestClearHeight(const World& world, double x, double y) {
  return LowestClearHeightFrom(world, x, y, kStartHeight);
}

double GroundHeightUnder(const World& world, double x, double y) {
  if (world.terrain_mesh == nullptr) return -std::numeric_limits<double>::infinity();
  dReal box[6];
  dGeomGetAABB(world.terrain_mesh, box);
  const double top = box[5] + 1, length = box[5] - box[4] + 2;
  const dGeomID ray = dCreateRay(nullptr, length);
  dGeomRaySet(ray, x, y, top, 0, 0, -1);
  dContactGeom contacts[kMaxContacts];
  const int n = CollideGeoms(ray, world.terrain_mesh, kMaxContacts, contacts, sizeof(dContactGeom));
  dGeomDestroy(ray);
  double ground = -std::numeric_limits<double>::infinity();
  for (int k = 0; k < n; ++k) ground = std::max(ground, static_cast<double>(contacts[k].pos[2]));
  return ground;
}

double LowestClearHeightFrom(const World& world, double x, double y, double z) {
  // Nothing of a world reaches 100 above the ground under it (terrain 3, trees about 10): the
  // bound only guards against a world that is not what it should be.
  double pos[3] = {x, y, z};
  for (int step = 0; step < 200 && SphereTouchesWorld(world, pos); ++step) pos[2] = z + kClimbStep * (step + 1);
  return pos[2];
}
