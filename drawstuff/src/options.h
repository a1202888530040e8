// The loop's own command-line options. The command line is shared with the program, so
// options not listed here are left for it; those listed are read but not removed.
#pragma once

#include <string>
#include <vector>

#include "key_script.h"

namespace drawstuff {

struct LoopOptions {
  bool textures = true;        // "-notex" turns them off
  bool shadows = true;         // "-noshadow" or "-noshadows" turns them off
  bool paused = false;         // "-pause" starts paused
  bool graphics = true;        // "-nographics": no window and no OpenGL
  long long frame_limit = -1;  // "-frames N"; -1 runs until told to stop
  std::vector<ScriptedKey> keys;  // "-keys SPEC" or "-keys @FILE"; may be given more than once
  std::string screenshot_path;    // "-screenshot FILE.png"
};

// On a malformed option returns false with a message naming it in `error`.
bool ParseLoopOptions(LoopOptions* options, std::string* error, int argc, char** argv);

}  // namespace drawstuff
