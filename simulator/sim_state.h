// The state of one flight: it composes the layers' records (the world, the laser fan, the logs and
// the helicopter). The program has one instance, `sim`, for the whole run; an embedding may hold
// several, each in a space of its own, since the step and everything below it work only on the
// state they are given (but for the two process-wide things the world and ODE share: the C
// library's rand, which building a world draws from, and ODE's mesh colliders, see ode_guard.h).
//
// Before and after the frame loop only the main thread touches it; while the loop runs only
// the loop's callbacks do, one after another, so nothing here is locked. The one exception is the
// threaded pass: while it runs, its worker threads read the world's geoms and the step's rays
// and write only their own parts of threaded_pass (see threaded_pass.h).
#pragma once

#include <ode/ode.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "scanner/range_noise.h"
#include "scanner/scan_pattern.h"
#include "simulator/autopilot.h"
#include "simulator/collision.h"
#include "simulator/collision_index.h"
#include "simulator/console.h"
#include "simulator/helicopter.h"
#include "simulator/run_options.h"
#include "simulator/threaded_pass.h"
#include "simulator/worker_pool.h"
#include "world/raster_terrain.h"
#include "world/world.h"

struct SimState {
  // zorvik's own options, set by main before BuildWorld and read-only afterwards.
  RunOptions run_options;
  // The raster of -terrain, read by LoadRunFiles before anything is written; null without it.
  // BuildWorld moves its grid into the world.
  std::shared_ptr<RasterTerrain> raster;
  // The scan pattern flown: -scanner's, or the default fan. Set by main, read-only afterwards.
  ScanPattern scan_pattern = DefaultScanPattern();
  // The scanner's noise, seeded by BuildWorld; drawn from by the step's logging only.
  ScanNoise noise;
  // run.json could not be written (the message went to `messages`): the run has failed.
  bool run_record_failed = false;
  // Where the world files and run.json go (the logs' folder is given to OpenLogs): empty for the
  // working directory. Without files_written none of them is written.
  std::string folder;
  bool files_written = true;
  // Where the messages about files and the start go.
  FILE* messages = stderr;

  // The collision space of every geom. Written by main; read by whoever creates geoms and by
  // the step's collision pass.
  dSpaceID space = nullptr;

  // The path's pilot when -path or -survey gives one: chooses the mode before each step.
  Autopilot autopilot;
  // path.txt (the survey's waypoints) could not be written (the message is on standard error).
  bool path_file_failed = false;

  // Pose, mode and sphere. The pose is written by MoveHelicopter and the step's undo, read by the
  // camera, the laser fan, the logs and the drawing; the mode is written by CommandCallback,
  // or by the autopilot while it has the controls.
  Helicopter helicopter;

  bool collision_flag = false;  // the step's verdict: the sphere touched the world, at the new pose or on its way
  int time = 0;                // number of logged steps: the scan number of both logs

  // Chase camera as handed to the window: position, and heading/pitch/roll in degrees.
  // Written by UpdateCamera; only the heading ever changes. camera_moved says whether the last
  // step moved it, so that the window's view follows.
  float camera_position[3] = {0.0f, 0.0f, 0.0f};
  float camera_hpr[3] = {0.0f, kCameraPitch, 0.0f};
  bool camera_moved = false;

  // The step's laser rays and their returns. Written by the cast, the collision pass and
  // DestroyLaserRays, read by LogStep. The rays are made at the first step and re-aimed at every
  // step after it (AimLaserFan); literal_rays asks for rays created at each step's cast and
  // destroyed at its end instead, null outside a step (tests and benchmarks compare the two).
  LaserFan fan;
  bool literal_rays = false;

  // The two logs, open from OpenLogs to CloseLogs.
  Logs logs;
  // Standard output; once a write to it fails the run prints nothing more and ends.
  Console console;
  // A world file could not be written (the message went to `messages`): the run has failed.
  bool world_files_failed = false;

  // The world, built once by BuildWorld and read-only afterwards (but for Tree::canopy_hit, which
  // the step marks from the pass's outcome).
  World world;

  // The world's geoms for the collision pass, built at the first pass after the world exists.
  // The plain pass over every pair of the space gives the same results, only slower; tests and
  // benchmarks compare the two.
  CollisionIndex collision_index;
  bool literal_collision_pass = false;
  // Threads of the indexed pass's ray tests, the step's own included: -threads, or the processors
  // at hand. 1 runs every test on the step's thread. The outcome is the same for every number.
  int threads = 1;
  std::unique_ptr<WorkerPool> workers;  // started by the first pass with more than one thread
  ThreadedPass threaded_pass;
  // What the step's pass saw: read by the step (flag, canopy marks) and the scene (markers).
  CollisionOutcome last_pass;

  // Called by a logged step with the state as logged (the fan's returns with their noise, the
  // pose, time not yet advanced), before the rays are destroyed; empty in the program.
  std::function<void(const SimState&)> on_logged_step;
};

// The program's one flight, defined with the window's callbacks that fly it.
extern SimState sim;
