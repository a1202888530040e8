// The world and its entry in the collision space.
#pragma once

// Prints "creating 3DWorld", then builds the terrain, the trees and rocks and the helicopter's
// sphere in sim.space, in that order, and writes the world files.
void BuildWorld();
