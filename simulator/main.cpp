// zorvik: a helicopter with a 3-D laser scanner over a generated world. The world is written to
// terrain.txt, trees.txt and rocks.txt, every logged step to data/movements.txt and
// data/lasercasts.txt. The command line goes to the window layer (see its options).
#include <drawstuff/drawstuff.h>
#include <ode/ode.h>

#include <string>

#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "simulator/textures_path.h"

int main(int argc, char** argv) {
  dInitODE2(0);
  const std::string textures = TexturesPath();
  dsFunctions functions = {DS_VERSION, StartCallback, StepCallback, CommandCallback, nullptr, textures.c_str()};

  sim.space = dSimpleSpaceCreate(nullptr);
  BuildWorld();
  if (!OpenLogs()) {
    dSpaceDestroy(sim.space);
    dCloseODE();
    return 1;
  }
  dsSimulationLoop(argc, argv, 352, 288, &functions);
  CloseLogs();
  // Destroys every geom still in the space; the world's records stay until the process ends.
  dSpaceDestroy(sim.space);
  dCloseODE();
  return 0;
}
