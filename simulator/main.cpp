// zorvik: a helicopter with a 3-D laser scanner over a generated world. The world is written to
// terrain.txt, trees.txt and rocks.txt, every logged step to data/movements.txt and
// data/lasercasts.txt. zorvik's own options are taken off the command line, the rest goes to the
// window layer; "zorvik -h" lists both.
//
// Exit status: 0 for a run that did all it was asked (the window closed, the exit shortcut, the
// end of -frames, the end of a -path or -survey); 2 for a refused command line (nothing written);
// 1 when a file (log, world file, run.json, path.txt, screenshot), the console, a texture or the
// window failed, another run holds the folder, or the autopilot gave up on a waypoint; 128 + N when signal N ended the run (its logs whole and in step).
#include <drawstuff/drawstuff.h>
#include <ode/ode.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/run_options.h"
#include "simulator/sim_state.h"
#include "simulator/window_callbacks.h"
#include "simulator/simulator_constants.h"
#include "simulator/standard_streams.h"
#include "simulator/textures_path.h"
#include "simulator/worker_pool.h"
#include "world/world.h"

namespace {

// "-h" or "--help" anywhere but as the value of -keys, -screenshot or -path (a file of that name).
bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string before = argv[i - 1];
    if ((arg == "-h" || arg == "--help") && before != "-keys" && before != "-screenshot" && before != "-path") return true;
  }
  return false;
}

void PrintHelp() {
  std::printf("usage: zorvik [options]\n"
              "Flies a helicopter with a laser scanner over a generated world; writes terrain.txt,\n"
              "trees.txt, rocks.txt and run.json here and the logs in data/ (which must exist).\n"
              "zorvik's options:\n");
  PrintRunOptionHelp(stdout);
  std::printf("window options:\n");
  dsPrintOptionHelp(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  OpenMissingStandardStreams();
  // A reader that went away or a file grown past its limit shows as a failed write, which the
  // run reports, instead of killing the process with its files half written.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  if (AsksForHelp(argc, argv)) {
    PrintHelp();
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // zorvik's own options first: a refused one ends the run before anything is written.
  std::string refusal;
  if (!TakeRunOptions(&sim.run_options, &refusal, &argc, argv)) {
    PrintRunOptionRefusal(stderr, refusal);
    return 2;
  }
  if (!LoadRunFiles(&sim, &refusal)) {
    PrintRunOptionRefusal(stderr, refusal);
    return 2;
  }
  if (sim.run_options.scanner) sim.scan_pattern = *sim.run_options.scanner;
  sim.threads = sim.run_options.threads.value_or(UsableProcessors());
  // Then the window layer's, also before anything is written.
  if (!dsCheckOptions(argc, argv, kRunOptionNames)) return 2;
  // The logs' lock first: a second run in the same folder changes nothing, world files included.
  if (!OpenLogs(&sim.logs)) return 1;
  dInitODE2(0);
  dAllocateODEDataForThread(dAllocateFlagCollisionData);
  const std::string textures = TexturesPath();
  dsFunctions functions = {DS_VERSION, StartCallback, StepCallback, CommandCallback, nullptr, textures.c_str()};

  sim.space = dSimpleSpaceCreate(nullptr);
  BuildWorld(&sim);
  // A console gone while the world was reported ends the run before its first step (StartCallback).
  dsSimulationLoop(argc, argv, kWindowWidth, kWindowHeight, &functions);
  const bool logs_written = CloseLogs(&sim.logs);
  // The workers end before ODE does: they hold ODE data of their own.
  sim.workers.reset();
  // Destroys every geom still in the space; the world's records and the terrain's mesh data stay
  // until the process ends. The mesh objects' data goes with ODE.
  dSpaceDestroy(sim.space);
  DestroyMeshObjectData(&sim.world);
  dCloseODE();
  // The window layer's status (0 done, 1 its file or window failed, 128 + N signal N), made 1
  // when a file of our own or the console failed: an incomplete file matters more to the next
  // stage than why the run ended.
  const int status = dsLoopStatus();
  const bool console_written = FinishConsole(&sim.console, status >= 128);
  const bool files_written = logs_written && !sim.world_files_failed && !sim.run_record_failed && !sim.path_file_failed;
  if (status == 2) return 2;
  if (!files_written || !console_written || sim.autopilot.gave_up) return 1;
  return status;
}
