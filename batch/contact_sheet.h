// The contact sheet OUTDIR/flights.png: every row's flight picture scaled into a tile of its
// own, in the plan's order, left to right and top to bottom, each with the row's name beneath
// (red when the row did not succeed; a grey tile where a row has no picture).
#pragma once

#include <string>
#include <vector>

namespace batch {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // rows top to bottom, 3 bytes a pixel
};

struct SheetTile {
  std::string label;
  RgbImage picture;  // empty when the row has none
  bool succeeded = false;
};

RgbImage ComposeContactSheet(const std::vector<SheetTile>& tiles);

}  // namespace batch
