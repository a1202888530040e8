#pragma once

#include <string>

#include "ppm_image.h"

namespace drawstuff {

bool WritePng(const RgbImage& image, const std::string& path);

}  // namespace drawstuff
