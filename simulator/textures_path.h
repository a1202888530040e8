// Where the window layer finds "sky.ppm", "ground.ppm" and "wood.ppm".
#pragma once

#include <string>

// ZORVIK_TEXTURES when set, as given; otherwise "../ode-0.5/drawstuff/textures" when that
// directory exists; otherwise the "textures" directory beside the running executable.
std::string TexturesPath();
