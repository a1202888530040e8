/*
 * Draws the contact sheet. ComposeContactSheet sizes a near-square grid from the number of tiles
 * and paints the whole sheet in the background colour. It then takes each tile in order: it either
 * scales the tile's picture into its cell or paints a grey square saying "no picture", and it
 * writes the tile's label in the strip beneath. Every rectangle goes through FillRect, which clips
 * it to the sheet. DrawText turns stb_easy_font's quads into such rectangles at twice their size.
 */
#include "batch/contact_sheet.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

#include "batch/batch_constants.h"

// stb_easy_font turns text into quads of a small built-in bitmap font: labels without a font
// file. It is a header of static functions written for C.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace batch {
namespace {

struct Color {
  unsigned char r, g, b;
};

constexpr Color kBackground = {40, 40, 40};
constexpr Color kMissing = {110, 110, 110};
constexpr Color kLabelOk = {235, 235, 235};
constexpr Color kLabelFailed = {240, 80, 70};
// Every font coordinate is multiplied by this, so letters 7 pixels high come out 14 pixels high.
constexpr int kLetterScale = 2;

// Paints the half-open rectangle [x0, x1) x [y0, y1) after clipping it to the image; a rectangle
// that ends up with x0 >= x1 or y0 >= y1 paints nothing.
void FillRect(RgbImage* image, int x0, int y0, int x1, int y1, Color color) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image->width);
  y1 = std::min(y1, image->height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      unsigned char* p = &image->pixels[(static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x)) * 3];
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
    }
  }
}

// Draws `text` with its top left corner at (x, y), cut off at `max_width`.
void DrawText(RgbImage* image, int x, int y, int max_width, const std::string& text, Color color) {
  // 270 bytes of quads a character is stb_easy_font's own estimate of the worst case.
  std::vector<char> quads(text.size() * 270 + 1024);
  // stb_easy_font_print takes a non-const char pointer, so it is given a copy of the text.
  std::string copy = text;
  // Returns the number of quads written, each 64 bytes into `quads`, with coordinates measured
  // from (0, 0).
  const int count = stb_easy_font_print(0, 0, copy.data(), nullptr, quads.data(), static_cast<int>(quads.size()));
  for (int q = 0; q < count; ++q) {
    // Four vertices a quad, each x, y, z as float and a 4-byte colour.
    const float* v0 = reinterpret_cast<const float*>(&quads[static_cast<size_t>(q) * 64]);
    // v0 is a quad's first corner and v2, two vertices on, the opposite one, so together they give
    // its top left and bottom right.
    const float* v2 = reinterpret_cast<const float*>(&quads[static_cast<size_t>(q) * 64 + 32]);
    const int qx0 = static_cast<int>(std::lround(v0[0])) * kLetterScale;
    const int qy0 = static_cast<int>(std::lround(v0[1])) * kLetterScale;
    const int qx1 = static_cast<int>(std::lround(v2[0])) * kLetterScale;
    const int qy1 = static_cast<int>(std::lround(v2[1])) * kLetterScale;
    // Only the right edge is cut: a quad that starts past x + max_width gets x0 >= x1, and
    // FillRect paints nothing.
    FillRect(image, x + qx0, y + qy0, std::min(x + qx1, x + max_width), y + qy1, color);
  }
}

// Scales the picture to fit a tile, keeping its shape, and centres it there.
void DrawPicture(RgbImage* image, int x, int y, const RgbImage& picture) {
  // The longer side sets the scale: a 640 x 480 picture gets min(0.4, 0.533) = 0.4, becomes 256 x
  // 192, and is placed 32 pixels below the tile's top.
  const double scale = std::min(static_cast<double>(kTileSize) / picture.width, static_cast<double>(kTileSize) / picture.height);
  const int width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
  std::vector<unsigned char> scaled(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  stbir_resize_uint8(picture.pixels.data(), picture.width, picture.height, 0, scaled.data(), width, height, 0, 3);
  const int left = x + (kTileSize - width) / 2;
  const int top = y + (kTileSize - height) / 2;
  for (int row = 0; row < height; ++row) {
    std::copy_n(&scaled[static_cast<size_t>(row) * static_cast<size_t>(width) * 3], static_cast<size_t>(width) * 3,
                &image->pixels[(static_cast<size_t>(top + row) * static_cast<size_t>(image->width) + static_cast<size_t>(left)) * 3]);
  }
}

}  // namespace

RgbImage ComposeContactSheet(const std::vector<SheetTile>& tiles) {
  const int count = static_cast<int>(tiles.size());
  // Columns are the rounded-up square root of the count. Ten tiles give 4 columns and 3 rows, a
  // sheet 4 * 260 + 4 = 1044 by 3 * 284 + 4 = 856 pixels; no tiles still give one empty cell.
  const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
  const int rows = std::max(1, (count + columns - 1) / columns);
  const int cell_width = kTileSize + kTileGap;
  const int cell_height = kTileSize + kLabelHeight + kTileGap;
  RgbImage sheet;
  sheet.width = columns * cell_width + kTileGap;
  sheet.height = rows * cell_height + kTileGap;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 3, 0);
  FillRect(&sheet, 0, 0, sheet.width, sheet.height, kBackground);
  for (int t = 0; t < count; ++t) {
    const SheetTile& tile = tiles[static_cast<size_t>(t)];
    const int x = kTileGap + (t % columns) * cell_width;
    const int y = kTileGap + (t / columns) * cell_height;
    if (tile.picture.width > 0 && tile.picture.height > 0) {
      DrawPicture(&sheet, x, y, tile.picture);
    } else {
      FillRect(&sheet, x, y, x + kTileSize, y + kTileSize, kMissing);
      DrawText(&sheet, x + 8, y + kTileSize / 2 - 7, kTileSize - 16, "no picture", kLabelOk);
    }
    DrawText(&sheet, x + 2, y + kTileSize + 5, kTileSize - 4, tile.label, tile.succeeded ? kLabelOk : kLabelFailed);
  }
  return sheet;
}

}  // namespace batch
