// PNG files of drawn frames ("-screenshot").
#pragma once

#include <string>

#include "ppm_image.h"

namespace drawstuff {

// Writes `image` as a PNG. Every write and the close are checked, so a full disk, a file size
// limit or a device such as /dev/full is reported, never taken for success; a regular file left
// incomplete by such a failure is removed. On failure returns false with the reason in `error`.
bool WritePng(std::string* error, const RgbImage& image, const std::string& path);

}  // namespace drawstuff
