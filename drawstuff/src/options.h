// The loop's command-line options. By the time the loop sees the command line the program has
// taken its own options off it, so every argument must be one of these (with its value).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "key_script.h"

namespace drawstuff {

struct LoopOptions {
  bool textures = true;        // "-notex" turns them off
  bool shadows = true;         // "-noshadow" or "-noshadows" turns them off
  bool paused = false;         // "-pause" starts paused
  bool graphics = true;        // "-nographics": no window and no OpenGL
  long long frame_limit = -1;  // "-frames N"; -1 runs until told to stop
  std::vector<ScriptedKey> keys;  // "-keys ENTRIES" or "-keys @FILE"; may be given more than once
  std::string screenshot_path;    // "-screenshot FILE.png"
};

// On a command line the loop would refuse returns false with a message naming the faulty
// argument in `error`: a malformed value, or an argument that is no option of the loop (then
// with the closest option among the loop's and `program_options`, a null-terminated list that
// may be null, when one is close).
bool ParseLoopOptions(LoopOptions* options, std::string* error, int argc, char** argv,
                      const char* const* program_options);

// The option a mistyped `argument` probably meant, or empty when none is close: the names are
// compared without their leading dashes ("--frames" means "-frames"), allowing one mistake in
// a short name and two in a longer one.
std::string ClosestOption(std::string_view argument, const char* const* program_options);

// The message of a refused command line: `error`, a usage line and where to find the options.
void PrintRefusal(std::FILE* out, const std::string& error, const char* program_path);

// The loop's options, one line each with a short description.
void PrintOptionHelp(std::FILE* out);

}  // namespace drawstuff
