/*
 * Loads the -terrain raster before any file is written, then builds the world, settles the
 * helicopter's start and writes the run's files. LoadRunFiles must come first: it leaves the
 * checked raster in state->raster, whose grid BuildWorld moves into the world and whose highest
 * height and record it still reads afterwards. BuildWorld keeps an order: srand before any world
 * draw, the whole world before the start is cleared against it, the sphere and the autopilot only
 * from the final start.
 */
#include "simulator/build_world.h"

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "simulator/autopilot.h"
#include "simulator/console.h"
#include "simulator/run_record.h"
#include "simulator/sim_state.h"
#include "simulator/start_height.h"
#include "world/raster_terrain.h"
#include "world/world_constants.h"
#include "world/world_files.h"

// No -terrain: there is nothing to read, and the call succeeds.
bool LoadRunFiles(SimState* state, std::string* error) {
  if (!state->run_options.terrain) return true;
  auto raster = std::make_shared<RasterTerrain>();
  if (!ReadRasterTerrain(*state->run_options.terrain, raster.get(), error)) return false;
  // Every tree and rock needs a vertex with a height, so their sum is checked against that count.
  // For example, 30 trees and 20 rocks on a raster with 40 such vertices are refused.
  const std::size_t asked = static_cast<std::size_t>(state->run_options.trees + state->run_options.rocks);
  if (asked > PresentVertexCount(raster->grid)) {
    *error = "-terrain " + raster->file + ": " + std::to_string(state->run_options.trees) + " trees and " +
             std::to_string(state->run_options.rocks) + " rocks do not fit on its " +
             std::to_string(PresentVertexCount(raster->grid)) + " vertices with heights";
    return false;
  }
  // The raster is stored only once it passes, so a refused file leaves state->raster as it was.
  state->raster = std::move(raster);
  return true;
}

void BuildWorld(SimState* state) {
  const RunOptions& options = state->run_options;
  // Seeding here, before GenerateWorld or PlaceTreesAndRocks draw, lets a seeded run draw the same
  // world each time; without a seed, rand goes on from wherever it stands.
  if (options.seed) std::srand(*options.seed);
  if (state->raster) {
    // The world takes the raster's grid: only its file, offset and coordinate system stay.
    BuildRasterTerrain(&state->world, state->space, std::move(state->raster->grid));
    PlaceTreesAndRocks(&state->world, options.trees, options.rocks);
  } else {
    GenerateWorld(&state->world, state->space, options.trees, options.rocks);
  }
  if (options.object_meshes) AddMeshObjects(&state->world, *options.object_meshes);
  PrintWorldReport(&state->console, state->world);
  double* start = state->helicopter.position;
  // A given start wins over the rest. Its heading in degrees becomes radians, so 90 becomes pi/2.
  // With no start and no raster, the helicopter's position is left as it already is.
  if (options.start) {
    start[0] = options.start->x;
    start[1] = options.start->y;
    start[2] = options.start->z;
    if (options.start->heading_deg) state->helicopter.heading = *options.start->heading_deg * kPi / 180;
  } else if (state->raster) {
    // Over the raster's centre, clear of the highest ground near it (the highest of all when no
    // vertex lies that near).
    double ground = HighestHeightNear(state->world.terrain_grid, 0, 0, kRasterStartRadius);
    // HighestHeightNear is not finite when no vertex lies within kRasterStartRadius of (0, 0), so
    // the raster's overall highest is used instead.
    if (!std::isfinite(ground)) ground = state->raster->highest;
    start[2] = ground + kStartHeight;
  }
  // A start given under the ground rises from the ground as a blocked start does.
  const double ground = GroundHeightUnder(state->world, start[0], start[1]);
  // Only a given start below the ground is first lifted to the ground plus the sphere's radius.
  // Whatever height the search returns replaces start[2] whenever it differs, with a message.
  const double lowest = options.start && start[2] < ground ? ground + kSphereRadius : start[2];
  const double clear = LowestClearHeightFrom(state->world, start[0], start[1], lowest);
  if (clear != start[2]) {
    std::fprintf(state->messages, "zorvik: the helicopter at (%g, %g, %g) would touch the world; it starts at height %g\n",
                 start[0], start[1], start[2], clear);
    start[2] = clear;
  }
  // The sphere is made only now, at the final start, so the first collision pass tests the
  // position that run.json records.
  CreateHeliGeom(&state->helicopter, &state->world);
  // Each write sets its own failure flag and the others still run, so one failed file does not
  // stop the rest.
  if (state->files_written) {
    if (!WriteWorldFiles(state->world, state->folder, state->messages)) state->world_files_failed = true;
    if (options.objects && !WriteObjectsFile(state->world, state->folder, state->messages))
      state->world_files_failed = true;
    if (!WriteRunRecord(options, start, state->folder, state->messages, state->raster.get()))
      state->run_record_failed = true;
    // An empty folder gives the bare file name, that is, the current directory.
    const std::string path_file = state->folder.empty() ? kSurveyPathFile : state->folder + "/" + kSurveyPathFile;
    if (options.survey &&
        !WriteFlightPathFile(path_file.c_str(), options.waypoints, "-survey " + SurveyText(*options.survey)))
      state->path_file_failed = true;
  }
  // Engaged from the final start, so the first leg begins where the helicopter really is. An empty
  // path leaves the autopilot off.
  EngageAutopilot(&state->autopilot, options.waypoints, start);
  // The noise's own generator, never rand: the world's draws stay as they were.
  SeedScanNoise(&state->noise, options.seed.value_or(1), options.range_noise, options.dropout);
}
