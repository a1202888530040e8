// The state that the whole program shares. One instance, `sim`, lives for the whole run and
// composes the layers' records: the world, the laser fan, the logs and the helicopter.
//
// Before and after the frame loop only the main thread touches it; while the loop runs only
// the loop's callbacks do, one after another, so nothing here is locked. The one exception is the
// threaded pass: while it runs, its worker threads read the world's geoms and the step's rays
// and write only their own parts of threaded_pass (see threaded_pass.h).
#pragma once

#include <ode/ode.h>

#include <memory>

#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "scanner/range_noise.h"
#include "scanner/scan_pattern.h"
#include "simulator/collision.h"
#include "simulator/collision_index.h"
#include "simulator/console.h"
#include "simulator/helicopter.h"
#include "simulator/run_options.h"
#include "simulator/threaded_pass.h"
#include "simulator/worker_pool.h"
#include "world/world.h"

struct SimState {
  // zorvik's own options, set by main before BuildWorld and read-only afterwards.
  RunOptions run_options;
  // The scan pattern flown: -scanner's, or the default fan. Set by main, read-only afterwards.
  ScanPattern scan_pattern = DefaultScanPattern();
  // The scanner's noise, seeded by BuildWorld; drawn from by the step's logging only.
  ScanNoise noise;
  // run.json could not be written (the message is on standard error): the run has failed.
  bool run_record_failed = false;

  // The collision space of every geom. Written by main; read by whoever creates geoms and by
  // the step's collision pass.
  dSpaceID space = nullptr;

  // Pose, mode and sphere. The pose is written by MoveHelicopter and the step's undo, read by the
  // camera, the laser fan, the logs and the drawing; the mode is written by CommandCallback.
  Helicopter helicopter;

  bool collision_flag = false;  // the step's verdict: the sphere touched the world, at the new pose or on its way
  int time = 0;                // number of logged steps: the scan number of both logs

  // Chase camera as handed to the window: position, and heading/pitch/roll in degrees.
  // Written by UpdateCamera; only the heading ever changes.
  float camera_position[3] = {0.0f, 0.0f, 0.0f};
  float camera_hpr[3] = {0.0f, kCameraPitch, 0.0f};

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
  // A world file could not be written (the message is on standard error): the run has failed.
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
};

extern SimState sim;
