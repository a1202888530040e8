#include "simulator/build_world.h"

#include "simulator/console.h"
#include "simulator/sim_state.h"
#include "world/world_files.h"

void BuildWorld(SimState* state) {
  GenerateWorld(&state->world, state->space);
  PrintWorldReport(state->world);
  CreateHeliGeom(&state->helicopter, &state->world);
  WriteWorldFiles(state->world);
}
