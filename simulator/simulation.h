// One simulation step, without a window: the program's frame loop runs it through the window's
// callbacks (window_callbacks.h), an embedding calls it directly.
#pragma once

#include "scanner/logs.h"

struct SimState;

// The threads of the step's collision pass, lent to the log to format the scan lines: none
// (a count of 1) until the pass has started more than one.
LogThreads StepLogThreads(SimState* state);

// One step, as a recipe: move, cast, collide (the sphere at the new pose and the path it swept
// from the old one), then undo, or (camera, log, advance); then (for literal rays) destroy the
// rays and print the step's console lines. It draws nothing, needs no window and never stops the
// loop itself: false means a log or the console could not be written, and the run must end after
// this step. It works only on `state`, so flights in states of their own may step on several
// threads at once.
bool TakeStep(SimState* state);

// TakeStep with the autopilot at the controls when it has them: it chooses the mode before the
// step and sees the step's outcome after it. False when the run must end after this step: a
// write failed (see TakeStep), the last waypoint was reached before it (the step hovered), or the
// autopilot gave up on a waypoint (state->autopilot.gave_up: the run has failed).
bool TakeSteeredStep(SimState* state);
