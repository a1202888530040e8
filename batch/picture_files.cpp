/*
 * Converts between image files and RgbImage with stb. ReadPicture decodes to three channels,
 * copies the pixels into the image's own vector and frees stb's buffer. WritePng writes tightly
 * packed rows and refuses an image with no pixels.
 */
#include "batch/picture_files.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace batch {

RgbImage ReadPicture(const std::filesystem::path& path) {
  RgbImage image;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
  if (!pixels) return RgbImage();
  image.pixels.assign(pixels, pixels + static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  stbi_image_free(pixels);
  return image;
}

bool WritePng(const RgbImage& image, const std::filesystem::path& path) {
  if (image.width < 1 || image.height < 1) return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 3, image.pixels.data(), image.width * 3) != 0;
}

}  // namespace batch
