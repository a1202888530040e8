#include "export/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "export/input_error.h"

Canvas MakeCanvas(int width, int height, Colour background) {
  Canvas canvas{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (std::size_t p = 0; p < canvas.rgb.size(); p += 3) {
    canvas.rgb[p] = background.r, canvas.rgb[p + 1] = background.g, canvas.rgb[p + 2] = background.b;
  }
  return canvas;
}

void BlendPixel(Canvas* canvas, int x, int y, Colour colour, double alpha) {
  if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height || alpha <= 0) return;
  uint8_t* p = canvas->rgb.data() + (static_cast<std::size_t>(y) * canvas->width + x) * 3;
  if (alpha >= 1) {
    p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
    return;
  }
  p[0] = static_cast<uint8_t>(p[0] + (colour.r - p[0]) * alpha + 0.5);
  p[1] = static_cast<uint8_t>(p[1] + (colour.g - p[1]) * alpha + 0.5);
  p[2] = static_cast<uint8_t>(p[2] + (colour.b - p[2]) * alpha + 0.5);
}

void FillRect(Canvas* canvas, int x0, int y0, int x1, int y1, Colour colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, canvas->height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, canvas->width); ++x) SetPixel(canvas, x, y, colour);
}

void FillCapsule(Canvas* canvas, double x0, double y0, double x1, double y1, double radius, Colour colour,
                 double alpha) {
  const int left = static_cast<int>(std::floor(std::min(x0, x1) - radius - 1));
  const int right = static_cast<int>(std::ceil(std::max(x0, x1) + radius + 1));
  const int top = static_cast<int>(std::floor(std::min(y0, y1) - radius - 1));
  const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + radius + 1));
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  for (int y = std::max(top, 0); y <= std::min(bottom, canvas->height - 1); ++y) {
    for (int x = std::max(left, 0); x <= std::min(right, canvas->width - 1); ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double distance = std::hypot(px - t * dx, py - t * dy);
      // One pixel of soft edge keeps circles and slanted lines from looking jagged.
      const double cover = std::clamp(radius + 0.5 - distance, 0.0, 1.0);
      BlendPixel(canvas, x, y, colour, cover * alpha);
    }
  }
}

void FillDisc(Canvas* canvas, double cx, double cy, double radius, Colour colour, double alpha) {
  FillCapsule(canvas, cx, cy, cx, cy, radius, colour, alpha);
}

void DrawLine(Canvas* canvas, double x0, double y0, double x1, double y1, double width, Colour colour) {
  FillCapsule(canvas, x0, y0, x1, y1, width / 2, colour);
}

void DrawText(Canvas* canvas, int x, int y, const std::string& text, Colour colour, int scale) {
  std::string copy = text;
  // About 270 bytes a character, as the font's notes say; generous so nothing is cut.
  std::vector<char> quads(copy.size() * 400 + 64);
  const int count = stb_easy_font_print(0, 0, copy.data(), nullptr, quads.data(), static_cast<int>(quads.size()));
  for (int q = 0; q < count; ++q) {
    // Four vertices of 16 bytes: x, y, z as floats, then the colour.
    float v0[2], v2[2];
    std::memcpy(v0, quads.data() + q * 64, sizeof v0);
    std::memcpy(v2, quads.data() + q * 64 + 32, sizeof v2);
    FillRect(canvas, x + static_cast<int>(v0[0] * scale), y + static_cast<int>(v0[1] * scale),
             x + static_cast<int>(v2[0] * scale), y + static_cast<int>(v2[1] * scale), colour);
  }
}

int TextWidth(const std::string& text, int scale) {
  std::string copy = text;
  return stb_easy_font_width(copy.data()) * scale;
}

namespace {

struct PngSink {
  OutputFile* file;
};

void WriteChunk(void* context, void* data, int size) {
  Append(static_cast<PngSink*>(context)->file, data, static_cast<std::size_t>(size));
}

}  // namespace

void WritePng(OutputFile* file, const Canvas& canvas) {
  PngSink sink{file};
  if (stbi_write_png_to_func(WriteChunk, &sink, canvas.width, canvas.height, 3, canvas.rgb.data(), canvas.width * 3) ==
      0)
    throw ExportError(file->final_path.string() + ": cannot encode the picture as PNG");
}
