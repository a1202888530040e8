/*
 * Ties the drawing library's frame loop to the simulation: start places the camera, each frame
 * takes one step and draws it, and keys choose flight modes. All three act on the single global
 * `sim`.
 */
#include "simulator/window_callbacks.h"

#include <drawstuff/drawstuff.h>

#include "geometry/matrices.h"
#include "simulator/camera.h"
#include "simulator/console.h"
#include "simulator/helicopter.h"
#include "simulator/scene.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"

SimState sim;

void StartCallback() {
  // Logs that cannot be started afresh, or a console already gone, end the run before its first step.
  if (!EmptyLogs(&sim.logs)) dsStop();
  Matrix4 T;
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, sim.helicopter.position, sim.helicopter.heading);
  const ChaseView view = UpdateCamera(&sim, T);
  dsSetViewpoint(sim.camera_position, sim.camera_hpr);
  if (!PrintCameraLines(&sim.console, sim.helicopter.position, view)) dsStop();
}

void StepCallback(int /*pause*/) {
  const bool go_on = TakeSteeredStep(&sim);
  if (sim.camera_moved) dsSetViewpoint(sim.camera_position, sim.camera_hpr);
  // The scene is drawn before any stop, so the last step still reaches the screen.
  DrawScene(sim);
  if (!go_on) dsStop();
}

void CommandCallback(int cmd) {
  const auto mode = FlightModeForKey(cmd);
  if (!mode) return;
  DisengageAutopilot(&sim.autopilot);
  sim.helicopter.flight_mode = *mode;
}
