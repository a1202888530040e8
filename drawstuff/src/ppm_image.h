// Binary PPM (P6) images: the texture files of the ground, the sky and wooden boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawstuff {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height RGB triples, top row first
};

// Reads a P6 file with a maximum value of 1 to 65535 (two-byte samples are scaled to 8 bits)
// and at most kMaxTextureSide pixels a side. A header that promises more pixel data than the
// file holds is refused before any is read. On failure returns false with the reason in `error`.
bool ReadPpm(RgbImage* image, std::string* error, const std::string& path);

// Writes a P6 file with a maximum value of 255.
bool WritePpm(const RgbImage& image, const std::string& path);

}  // namespace drawstuff
