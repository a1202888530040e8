// The three texture files the window needs, read from the textures directory.
#pragma once

#include <string>

#include "renderer.h"

namespace drawstuff {

// Reads sky.ppm, ground.ppm and wood.ppm from `directory` (the current directory when null).
// On failure returns false and `error` names the file's full path and what was wrong.
bool LoadSceneTextures(SceneTextures* textures, std::string* error, const char* directory);

}  // namespace drawstuff
