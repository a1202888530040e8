// PNG files read and written with Debian's stb (stb_image, stb_image_write).
#pragma once

#include <filesystem>

#include "batch/contact_sheet.h"

namespace batch {

// Reads any picture stb_image reads, as RGB; an empty image when it cannot.
RgbImage ReadPicture(const std::filesystem::path& path);

// Writes a PNG; false when it cannot.
bool WritePng(const RgbImage& image, const std::filesystem::path& path);

}  // namespace batch
