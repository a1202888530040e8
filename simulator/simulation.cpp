#include "simulator/simulation.h"

#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "simulator/autopilot.h"
#include "simulator/camera.h"
#include "simulator/console.h"
#include "simulator/sim_state.h"
#include "simulator/swept_path.h"
#include "simulator/worker_pool.h"

namespace {

// The movement line of the current step: the mode's row and the accepted pose.
Movement CurrentMovement(const SimState& state) {
  Movement movement;
  movement.time = state.time;
  for (int k = 0; k < 4; ++k) movement.motion[k] = kModeMotion[state.helicopter.flight_mode][k];
  for (int k = 0; k < 3; ++k) movement.pos[k] = state.helicopter.position[k];
  movement.theta = state.helicopter.heading;
  return movement;
}

}  // namespace

LogThreads StepLogThreads(SimState* state) {
  LogThreads threads;
  if (WorkerPool* pool = state->workers.get(); pool != nullptr && pool->threads > 1) {
    threads.count = pool->threads;
    threads.run = [pool](const std::function<void(int)>& job) { RunOnEveryThread(pool, job); };
  }
  return threads;
}

bool TakeStep(SimState* state) {
  Helicopter& helicopter = state->helicopter;
  StepReport report;
  report.time = state->time;
  dVector3 saved_position;
  CopyVector3(saved_position, helicopter.position);
  const double saved_heading = helicopter.heading;
  bool writable = true;
  state->camera_moved = false;

  Matrix4 T;
  MoveHelicopter(&helicopter, T);
  CopyVector3(report.moved_position, helicopter.position);
  report.moved_heading = helicopter.heading;
  if (state->literal_rays) {
    CastLaserFan(&state->fan, state->scan_pattern, state->time, state->space, helicopter.position, T);
  } else {
    AimLaserFan(&state->fan, state->scan_pattern, state->time, state->space, helicopter.position, T);
  }
  RunCollisionPass(state);
  // The sphere at the new pose, or anywhere on its straight way there.
  state->collision_flag = state->last_pass.helicopter_touches ||
                          PathTouchesWorld(&state->collision_index, state->space, saved_position, helicopter.position);
  MarkHitCanopies(state->last_pass);

  if (state->collision_flag) {
    // The sphere stays at the refused place; the next move puts it where that step wants it.
    CopyVector3(helicopter.position, saved_position);
    helicopter.heading = saved_heading;
  } else if (helicopter.flight_mode != kHover || state->time == 0) {
    // A moving step is logged; a hovering one only when it is the first to log.
    if (helicopter.flight_mode != kHover) {
      report.view = UpdateCamera(state, T);
      report.camera_moved = true;
    }
    // Noise reaches the returns only on their way into the log: the flag, the canopy marks and
    // the markers above come from the truth.
    AddScanNoise(&state->noise, state->scan_pattern, &state->fan);
    // A log that cannot be written ends the run: the step under way is the last.
    writable = LogStep(&state->logs, CurrentMovement(*state), state->scan_pattern, state->fan, state->world,
                       StepLogThreads(state));
    if (state->on_logged_step) state->on_logged_step(*state);
    state->time += 1;
  }

  if (state->literal_rays) DestroyLaserRays(&state->fan);
  // A console that cannot be written ends the run too (a stop signal interrupting the write included).
  return PrintStepReport(&state->console, report) && writable;
}

bool TakeSteeredStep(SimState* state) {
  Autopilot& autopilot = state->autopilot;
  if (!autopilot.engaged) return TakeStep(state);
  Helicopter& helicopter = state->helicopter;
  helicopter.flight_mode = ChooseFlightMode(&autopilot, helicopter.position, helicopter.heading, state->time);
  const int time = state->time;
  const bool writable = TakeStep(state);
  NoteStepOutcome(&autopilot, helicopter.flight_mode, helicopter.position, state->collision_flag, state->time > time);
  return writable && !autopilot.done && !autopilot.gave_up;
}

