// The callbacks that the window's frame loop drives: one frame is one simulation step. They work
// on the program-wide `sim`.
#pragma once

struct SimState;

// Starts the logs afresh and places the camera behind the helicopter, once, before the first frame.
void StartCallback();
// One step of `sim` (see TakeStep). The pause flag is ignored: the helicopter flies on regardless.
void StepCallback(int pause);
// A key selects the flight mode: "x" hover, "." forward, "/" backward, "m" turn left,
// "," turn right, "c" climb, "v" descend; any other key changes nothing.
void CommandCallback(int cmd);

// One step, as a recipe: move, cast, collide (the sphere at the new pose and the path it swept
// from the old one), then undo, or (camera, log, advance); then draw, destroy the rays and print
// the step's console lines. A log or console write that fails asks the loop to stop (dsStop).
void TakeStep(SimState* state);
