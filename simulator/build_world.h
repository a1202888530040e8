// The program's world and its entry in the collision space.
#pragma once

struct SimState;

// Builds the world in state->space (terrain, trees and rocks, drawing from rand), prints
// "creating 3DWorld" and a line feed per tree, makes the helicopter's sphere and writes the
// world files, in that order.
void BuildWorld(SimState* state);
