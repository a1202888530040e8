#include "world/geom_ids.h"

#include "world/world.h"

int RegisterGeomId(World* world, dGeomID geom) {
  const int id = static_cast<int>(world->geomids.size()) + 1;
  world->geomids.emplace(geom, id);
  return id;
}

int GeomId(const World& world, dGeomID geom) {
  const auto found = world.geomids.find(geom);
  return found == world.geomids.end() ? 0 : found->second;
}
