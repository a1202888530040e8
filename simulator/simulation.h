// One simulation step, without a window: the program's frame loop runs it through the window's
// callbacks (window_callbacks.h), an embedding calls it directly.
#pragma once

struct SimState;

// One step, as a recipe: move, cast, collide (the sphere at the new pose and the path it swept
// from the old one), then undo, or (camera, log, advance); then destroy the rays and print the
// step's console lines. It draws nothing, needs no window and never stops the loop itself: false
// means a log or the console could not be written, and the run must end after this step. It
// works only on `state`, so flights in states of their own may step on several threads at once.
bool TakeStep(SimState* state);
