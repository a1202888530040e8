#include "png_file.h"

#include <stb_image_write.h>

namespace drawstuff {

bool WritePng(const RgbImage& image, const std::string& path) {
  if (image.width < 1 || image.height < 1) return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 3, image.pixels.data(), image.width * 3) != 0;
}

}  // namespace drawstuff
