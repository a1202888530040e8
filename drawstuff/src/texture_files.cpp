#include "texture_files.h"

namespace drawstuff {

bool LoadSceneTextures(SceneTextures* textures, std::string* error, const char* directory) {
  std::string dir = directory && *directory ? directory : ".";
  if (dir.back() != '/') dir += '/';
  const struct {
    const char* name;
    RgbImage* image;
  } files[] = {{"sky.ppm", &textures->sky}, {"ground.ppm", &textures->ground}, {"wood.ppm", &textures->wood}};
  for (const auto& file : files) {
    const std::string path = dir + file.name;
    std::string reason;
    if (!ReadPpm(file.image, &reason, path)) {
      *error = "cannot load texture \"" + path + "\": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace drawstuff
