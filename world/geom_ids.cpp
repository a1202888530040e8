#include "world/geom_ids.h"

#include "simulator/sim_state.h"

int RegisterGeomId(dGeomID geom) {
  const int id = static_cast<int>(sim.geomids.size()) + 1;
  sim.geomids.emplace(geom, id);
  return id;
}

int GeomId(dGeomID geom) {
  const auto found = sim.geomids.find(geom);
  return found == sim.geomids.end() ? 0 : found->second;
}
