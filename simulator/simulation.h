// The callbacks that the window's frame loop drives: one frame is one simulation step. They work
// on the program-wide `sim`.
#pragma once

struct SimState;

// Starts the logs afresh and places the camera behind the helicopter, once, before the first frame.
void StartCallback();
// One step of `sim` (see TakeStep), then the scene drawn; a failed write stops the loop. The
// pause flag is ignored: the helicopter flies on regardless.
void StepCallback(int pause);
// A key selects the flight mode: "x" hover, "." forward, "/" backward, "m" turn left,
// "," turn right, "c" climb, "v" descend; any other key changes nothing.
void CommandCallback(int cmd);

// One step, as a recipe: move, cast, collide (the sphere at the new pose and the path it swept
// from the old one), then undo, or (camera, log, advance); then (for literal rays) destroy the
// rays and print the step's console lines. It draws nothing and never stops the loop itself:
// false means a log or the console could not be written, and the run must end after this step.
bool TakeStep(SimState* state);
