// zorvik: a helicopter with a 3-D laser scanner over a generated world. The world is written to
// terrain.txt, trees.txt and rocks.txt, every logged step to data/movements.txt and
// data/lasercasts.txt. The command line goes to the window layer (see its options).
#include <drawstuff/drawstuff.h>
#include <ode/ode.h>

#include <string>

#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/run_options.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "simulator/simulator_constants.h"
#include "simulator/textures_path.h"

int main(int argc, char** argv) {
  // zorvik's own options first: a refused one ends the run before anything is written.
  std::string refusal;
  if (!TakeRunOptions(&sim.runoptions, &refusal, &argc, argv)) {
    PrintRunOptionRefusal(stderr, refusal);
    return 2;
  }
  dInitODE2(0);
  const std::string textures = TexturesPath();
  dsFunctions functions = {DS_VERSION, StartCallback, StepCallback, CommandCallback, nullptr, textures.c_str()};

  sim.space = dSimpleSpaceCreate(nullptr);
  BuildWorld(&sim);
  if (!OpenLogs(&sim.logs)) {
    dSpaceDestroy(sim.space);
    dCloseODE();
    return 1;
  }
  dsSimulationLoop(argc, argv, kWindowWidth, kWindowHeight, &functions);
  CloseLogs(&sim.logs);
  // Destroys every geom still in the space; the world's records and mesh data stay until the
  // process ends.
  dSpaceDestroy(sim.space);
  dCloseODE();
  // A command line the window layer refused, or a texture, window or screenshot it could not
  // handle, is a failed run. A run cut short by a signal still ends with 0 here.
  const int status = dsLoopStatus();
  if (sim.runrecordfailed && status != 2) return 1;
  return status == 1 || status == 2 ? status : 0;
}
