/*
 * Numbers each world's geoms from 1 in registration order, using the map's size for the next;
 * unregistered geoms get 0.
 */
#include "world/geom_ids.h"

#include "world/world.h"

int RegisterGeomId(World* world, dGeomID geom) {
  const int id = static_cast<int>(world->geom_ids.size()) + 1;
  world->geom_ids.emplace(geom, id);
  return id;
}

int GeomId(const World& world, dGeomID geom) {
  const auto found = world.geom_ids.find(geom);
  return found == world.geom_ids.end() ? 0 : found->second;
}
