#include "simulator/ode_guard.h"

#include <mutex>

namespace {

// The one lock over ODE's process-wide mesh collider cache (see the header).
std::mutex mesh_collision_mutex;

}  // namespace

int CollideGeoms(dGeomID o1, dGeomID o2, int flags, dContactGeom* contacts, int skip) {
  if (dGeomGetClass(o1) != dTriMeshClass && dGeomGetClass(o2) != dTriMeshClass)
    return dCollide(o1, o2, flags, contacts, skip);
  const std::lock_guard<std::mutex> lock(mesh_collision_mutex);
  return dCollide(o1, o2, flags, contacts, skip);
}
