#include "simulator/build_world.h"

#include <cstdio>

#include "simulator/helicopter.h"
#include "world/terrain.h"
#include "world/trees_and_rocks.h"
#include "world/world_files.h"

void BuildWorld() {
  std::printf("creating 3DWorld\n");
  BuildTerrain();
  PlaceTreesAndRocks();
  CreateHeliGeom();
  WriteWorldFiles();
}
