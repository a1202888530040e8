#include "simulator/simulation.h"

#include <drawstuff/drawstuff.h>

#include "geometry/matrices.h"
#include "geometry/vectors.h"
#include "simulator/camera.h"
#include "simulator/console.h"
#include "simulator/scene.h"
#include "simulator/sim_state.h"
#include "simulator/swept_path.h"

namespace {

// The movement line of the current step: the mode's row and the accepted pose.
Movement CurrentMovement(const SimState& state) {
  Movement movement;
  movement.time = state.time;
  for (int k = 0; k < 4; ++k) movement.motion[k] = ModeMotion[state.helicopter.FlightMode][k];
  for (int k = 0; k < 3; ++k) movement.pos[k] = state.helicopter.helipos[k];
  movement.theta = state.helicopter.helitheta;
  return movement;
}

}  // namespace

void StartCallback() {
  // Logs that cannot be started afresh, or a console already gone, end the run before its first step.
  if (!EmptyLogs(&sim.logs)) dsStop();
  Matrix4 T;
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, sim.helicopter.helipos, sim.helicopter.helitheta);
  if (!PrintCameraLines(&sim.console, sim.helicopter.helipos, UpdateCamera(&sim, T))) dsStop();
}

void TakeStep(SimState* state) {
  Helicopter& helicopter = state->helicopter;
  StepReport report;
  report.time = state->time;
  dVector3 savedpos;
  CopyVector3(savedpos, helicopter.helipos);
  const double savedtheta = helicopter.helitheta;

  Matrix4 T;
  MoveHelicopter(&helicopter, T);
  CopyVector3(report.movedpos, helicopter.helipos);
  report.movedtheta = helicopter.helitheta;
  CastLaserFan(&state->fan, state->space, helicopter.helipos, T);
  RunCollisionPass(state);
  // The sphere at the new pose, or anywhere on its straight way there.
  state->collisionflag = state->lastpass.helicoptertouches ||
                         PathTouchesWorld(&state->collisionindex, state->space, savedpos, helicopter.helipos);
  MarkHitCanopies(state->lastpass);

  if (state->collisionflag) {
    // The sphere stays at the refused place; the next move puts it where that step wants it.
    CopyVector3(helicopter.helipos, savedpos);
    helicopter.helitheta = savedtheta;
    MakeHeliTransform(T, helicopter.helipos, helicopter.helitheta);
  } else if (helicopter.FlightMode != kHover) {
    report.view = UpdateCamera(state, T);
    report.cameramoved = true;
    // Noise reaches the returns only on their way into the log: the flag, the canopy marks and
    // the markers above come from the truth.
    AddScanNoise(&state->noise, &state->fan);
    // A log that cannot be written ends the run: the step under way is the last.
    if (!LogStep(&state->logs, CurrentMovement(*state), state->fan, state->world)) dsStop();
    state->time += 1;
  } else if (state->time == 0) {
    AddScanNoise(&state->noise, &state->fan);
    if (!LogStep(&state->logs, CurrentMovement(*state), state->fan, state->world)) dsStop();
    state->time = 1;
  }

  DrawContactMarkers(state->lastpass);
  DrawWorldObjects(state->world);
  DrawTerrain(state->world);
  DrawHelicopter(helicopter, T);
  DestroyLaserRays(&state->fan);
  // A console that cannot be written ends the run too (a stop signal interrupting the write included).
  if (!PrintStepReport(&state->console, report)) dsStop();
}

void StepCallback(int /*pause*/) { TakeStep(&sim); }

void CommandCallback(int cmd) {
  if (const auto mode = FlightModeForKey(cmd)) sim.helicopter.FlightMode = *mode;
}
