#include "simulator/build_world.h"

#include <cstdio>
#include <cstdlib>

#include "simulator/autopilot.h"
#include "simulator/console.h"
#include "simulator/run_record.h"
#include "simulator/sim_state.h"
#include "simulator/start_height.h"
#include "world/world_files.h"

void BuildWorld(SimState* state) {
  const RunOptions& options = state->run_options;
  if (options.seed) std::srand(*options.seed);
  GenerateWorld(&state->world, state->space, options.trees, options.rocks);
  if (options.object_meshes) AddMeshObjects(&state->world, *options.object_meshes);
  PrintWorldReport(&state->console, state->world);
  double* start = state->helicopter.position;
  const double clear = LowestClearHeight(state->world, start[0], start[1]);
  if (clear != start[2]) {
    std::fprintf(state->messages, "zorvik: the helicopter at (%g, %g, %g) would touch the world; it starts at height %g\n",
                 start[0], start[1], start[2], clear);
    start[2] = clear;
  }
  CreateHeliGeom(&state->helicopter, &state->world);
  if (state->files_written) {
    if (!WriteWorldFiles(state->world, state->folder, state->messages)) state->world_files_failed = true;
    if (options.objects && !WriteObjectsFile(state->world, state->folder, state->messages))
      state->world_files_failed = true;
    if (!WriteRunRecord(options, start, state->folder, state->messages)) state->run_record_failed = true;
    const std::string path_file = state->folder.empty() ? kSurveyPathFile : state->folder + "/" + kSurveyPathFile;
    if (options.survey &&
        !WriteFlightPathFile(path_file.c_str(), options.waypoints, "-survey " + SurveyText(*options.survey)))
      state->path_file_failed = true;
  }
  EngageAutopilot(&state->autopilot, options.waypoints, start);
  // The noise's own generator, never rand: the world's draws stay as they were.
  SeedScanNoise(&state->noise, options.seed.value_or(1), options.range_noise, options.dropout);
}
