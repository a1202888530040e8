// A small software rasteriser for flight.png: an RGB image with the few shapes the picture needs,
// text from stb's easy font (a packaged bitmap-like font made of quads), and PNG output through
// stb's image writer with libdeflate's compression. No display and no OpenGL. Every shape costs
// the pixels it covers on the canvas, wherever its coordinates lie; shapes with coordinates that
// are not finite numbers are not drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/large_pages.h"
#include "export/output_file.h"

struct Colour {
  uint8_t r, g, b;
};

struct Canvas {
  int width = 0, height = 0;
  // Row after row from the top, three bytes a pixel; in huge pages, as a picture's few megabytes
  // otherwise cost a page fault per 4 KB.
  std::vector<uint8_t, LargePages<uint8_t>> rgb;
};

Canvas MakeCanvas(int width, int height, Colour background);
// Mixes `colour` into the pixel with weight `alpha` (0 to 1); pixels outside, and an alpha that is
// not a positive number, are ignored. Inline, as a picture blends a pixel for each of up to
// millions of points.
inline void BlendPixel(Canvas* canvas, int x, int y, Colour colour, double alpha) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height || !(alpha > 0)) return;
  uint8_t* p = canvas->rgb.data() + (static_cast<std::size_t>(y) * canvas->width + x) * 3;
  if (alpha >= 1) {
    p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
    return;
  }
  p[0] = static_cast<uint8_t>(p[0] + (colour.r - p[0]) * alpha + 0.5);
  p[1] = static_cast<uint8_t>(p[1] + (colour.g - p[1]) * alpha + 0.5);
  p[2] = static_cast<uint8_t>(p[2] + (colour.b - p[2]) * alpha + 0.5);
}
// BlendPixel on the pixel that holds the point (x, y); points off the canvas are ignored.
inline void BlendPoint(Canvas* canvas, double x, double y, Colour colour, double alpha) {
  if (!(x >= 0 && x < canvas->width && y >= 0 && y < canvas->height)) return;
  BlendPixel(canvas, static_cast<int>(x), static_cast<int>(y), colour, alpha);
}
inline void SetPixel(Canvas* canvas, int x, int y, Colour colour) { BlendPixel(canvas, x, y, colour, 1.0); }
void FillRect(Canvas* canvas, int x0, int y0, int x1, int y1, Colour colour);  // [x0, x1) x [y0, y1)
void FillDisc(Canvas* canvas, double cx, double cy, double radius, Colour colour, double alpha = 1.0);
// The points within `radius` of the segment (x0, y0)-(x1, y1), antialiased at the edge.
void FillCapsule(Canvas* canvas, double x0, double y0, double x1, double y1, double radius, Colour colour,
                 double alpha = 1.0);
void DrawLine(Canvas* canvas, double x0, double y0, double x1, double y1, double width, Colour colour);
// Text with its top left corner at (x, y), each font pixel drawn as scale x scale pixels.
void DrawText(Canvas* canvas, int x, int y, const std::string& text, Colour colour, int scale);
int TextWidth(const std::string& text, int scale);
// Encodes the canvas as PNG into `file`.
void WritePng(OutputFile* file, const Canvas& canvas);
