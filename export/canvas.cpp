#include "export/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

#include <libdeflate.h>
#include <sys/mman.h>

namespace {
unsigned char* DeflateForPng(unsigned char* data, int size, int* out_size, int quality);

// The PNG's working buffers (the filtered rows and the compressed stream, each as large as the
// picture) in huge pages, as the canvas is; free() releases either kind.
void* AllocateForPng(std::size_t bytes) {
  constexpr std::size_t kHugePage = LargePages<uint8_t>::kHugePage;
  if (bytes < kHugePage) return std::malloc(bytes);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);  // a hint: the block works without it
  return block;
}
}  // namespace

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBIW_MALLOC(bytes) AllocateForPng(bytes)
#define STBIW_REALLOC(block, bytes) std::realloc(block, bytes)
#define STBIW_FREE(block) std::free(block)
// stb filters the rows and frames the file; libdeflate compresses (see kPngDeflateLevel).
#define STBIW_ZLIB_COMPRESS DeflateForPng
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "export/export_constants.h"
#include "export/input_error.h"

Canvas MakeCanvas(int width, int height, Colour background) {
  Canvas canvas{width, height, {}};
  canvas.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t p = 0; p < canvas.rgb.size(); p += 3) {
    canvas.rgb[p] = background.r, canvas.rgb[p + 1] = background.g, canvas.rgb[p + 2] = background.b;
  }
  return canvas;
}

void FillRect(Canvas* canvas, int x0, int y0, int x1, int y1, Colour colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, canvas->height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, canvas->width); ++x) SetPixel(canvas, x, y, colour);
}

namespace {

// The span [*from, *to] of x where the row y = row meets the capsule of points within `reach` of
// the segment (x0, y0)-(x1, y1); false when the row misses it. The capsule is convex, so it is the
// hull of the spans of its two end discs and of the band along the segment.
bool CapsuleRowSpan(double x0, double y0, double x1, double y1, double reach, double row, double* from, double* to) {
  double lo = INFINITY, hi = -INFINITY;
  auto disc = [&](double cx, double cy) {
    const double dy = row - cy;
    if (std::fabs(dy) > reach) return;
    const double half = std::sqrt(reach * reach - dy * dy);
    lo = std::min(lo, cx - half), hi = std::max(hi, cx + half);
  };
  disc(x0, y0);
  disc(x1, y1);
  const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
  if (length > 0) {
    // The band's four corners, then where each of its edges crosses the row.
    const double nx = -dy / length * reach, ny = dx / length * reach;
    const double cx[4] = {x0 + nx, x1 + nx, x1 - nx, x0 - nx}, cy[4] = {y0 + ny, y1 + ny, y1 - ny, y0 - ny};
    for (int e = 0; e < 4; ++e) {
      const double ax = cx[e], ay = cy[e], bx = cx[(e + 1) % 4], by = cy[(e + 1) % 4];
      if (ay == by) {
        if (ay == row) lo = std::min({lo, ax, bx}), hi = std::max({hi, ax, bx});
      } else if (std::min(ay, by) <= row && row <= std::max(ay, by)) {
        const double x = ax + (row - ay) / (by - ay) * (bx - ax);
        lo = std::min(lo, x), hi = std::max(hi, x);
      }
    }
  }
  *from = lo, *to = hi;
  return lo <= hi;
}

}  // namespace

void FillCapsule(Canvas* canvas, double x0, double y0, double x1, double y1, double radius, Colour colour,
                 double alpha) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(radius))
    return;
  // Pixels are covered where their centre lies closer than radius + 0.5 to the segment. Only the
  // rows and, in each row, the span that the capsule reaches are visited, so a shape costs the
  // pixels it covers, however far beyond the canvas its ends lie.
  const double reach = radius + 0.5;
  const double top = std::max(0.0, std::floor(std::min(y0, y1) - reach - 1));
  const double bottom = std::min(canvas->height - 1.0, std::ceil(std::max(y0, y1) + reach + 1));
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  if (!(top <= bottom)) return;
  for (int y = static_cast<int>(top); y <= bottom; ++y) {
    double from, to;
    if (!CapsuleRowSpan(x0, y0, x1, y1, reach, y + 0.5, &from, &to)) continue;
    // A pixel either side of the span, against rounding; its cover is computed exactly below.
    const double left = std::max(0.0, std::floor(from - 0.5) - 1), right = std::min(canvas->width - 1.0, std::ceil(to) + 1);
    if (!(left <= right)) continue;
    for (int x = static_cast<int>(left); x <= right; ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double distance = std::hypot(px - t * dx, py - t * dy);
      // One pixel of soft edge keeps circles and slanted lines from looking jagged.
      // Not a number where the shape is too large to measure in doubles: nothing drawn there.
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

// stb's hook for the zlib stream of the PNG's image data: a buffer that stb releases with free(),
// or null when compression fails.
unsigned char* DeflateForPng(unsigned char* data, int size, int* out_size, int) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kPngDeflateLevel);
  if (compressor == nullptr) return nullptr;
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor, static_cast<std::size_t>(size));
  auto* out = static_cast<unsigned char*>(AllocateForPng(bound));
  const std::size_t written = out ? libdeflate_zlib_compress(compressor, data, static_cast<std::size_t>(size), out, bound) : 0;
  libdeflate_free_compressor(compressor);
  if (written == 0) {
    std::free(out);
    return nullptr;
  }
  *out_size = static_cast<int>(written);
  return out;
}

struct PngSink {
  OutputFile* file;
};

void WriteChunk(void* context, void* data, int size) {
  Append(static_cast<PngSink*>(context)->file, data, static_cast<std::size_t>(size));
}

}  // namespace

void WritePng(OutputFile* file, const Canvas& canvas) {
  PngSink sink{file};
  // One filter for every row instead of stb's trial of all five per row: the trial costs time and,
  // with libdeflate, makes these pictures larger than "up" alone does.
  stbi_write_force_png_filter = kPngRowFilter;
  if (stbi_write_png_to_func(WriteChunk, &sink, canvas.width, canvas.height, 3, canvas.rgb.data(), canvas.width * 3) ==
      0)
    throw ExportError(file->final_path.string() + ": cannot encode the picture as PNG");
}
