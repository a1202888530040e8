// The callbacks that the window's frame loop drives: one frame is one simulation step. They work
// on the program-wide `sim`.
#pragma once

struct SimState;

// Starts the logs afresh and places the camera behind the helicopter, once, before the first frame.
void StartCallback();
// One step of `sim` (see TakeSteeredStep), then the scene drawn; a failed write, the end of the
// path or an autopilot that gave up stops the loop. The pause flag is ignored: the helicopter
// flies on regardless.
void StepCallback(int pause);
// A key selects the flight mode: "x" hover, "." forward, "/" backward, "m" turn left,
// "," turn right, "c" climb, "v" descend; any other key changes nothing. A key that selects a
// mode while the autopilot has the controls hands them to the pilot for the rest of the run.
void CommandCallback(int cmd);

// One step, as a recipe: move, cast, collide (the sphere at the new pose and the path it swept
// from the old one), then undo, or (camera, log, advance); then destroy the rays and print the
// step's console lines. It draws nothing and never stops the loop itself: false means a log or
// the console could not be written, and the run must end after this step.
bool TakeStep(SimState* state);

// TakeStep with the autopilot at the controls when it has them: it chooses the mode before the
// step and sees the step's outcome after it. False when the run must end after this step: a
// write failed (see TakeStep), the last waypoint was reached before it (the step hovered), or the
// autopilot gave up on a waypoint (state->autopilot.gave_up: the run has failed).
bool TakeSteeredStep(SimState* state);
