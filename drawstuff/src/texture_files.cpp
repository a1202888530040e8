/*
 * Loads sky.ppm, ground.ppm and wood.ppm, in that order, into the matching fields of SceneTextures
 * through ReadPpm, and stops at the first file that fails.
 */
#include "texture_files.h"

#include <new>

namespace drawstuff {

bool LoadSceneTextures(SceneTextures* textures, std::string* error, const char* directory) {
  // An empty string also falls back to the current directory, and a slash is added only when
  // missing, so "tex" and "tex/" both give "tex/sky.ppm".
  std::string dir = directory && *directory ? directory : ".";
  if (dir.back() != '/') dir += '/';
  const struct {
    const char* name;
    RgbImage* image;
  } files[] = {{"sky.ppm", &textures->sky}, {"ground.ppm", &textures->ground}, {"wood.ppm", &textures->wood}};
  for (const auto& file : files) {
    const std::string path = dir + file.name;
    std::string reason;
    bool read = false;
    try {
      read = ReadPpm(file.image, &reason, path);
    } catch (const std::bad_alloc&) {
      // Running out of memory while reading becomes an ordinary failed load with a reason.
      reason = "not enough memory for its pixels";
    }
    if (!read) {
      *error = "cannot load texture \"" + path + "\": " + reason;
      // Textures loaded before the failing one stay in their fields.
      return false;
    }
  }
  return true;
}

}  // namespace drawstuff
