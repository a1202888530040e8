// Paints the three textures the window layer needs (sky, ground, wood) and writes them as
// binary PPM files into the directory given on the command line. The pictures are made
// from a fixed seed, so every build produces the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../src/ppm_image.h"

namespace {

using drawstuff::RgbImage;

// Unsigned arithmetic wraps modulo 2^32, so the multiplications overflow harmlessly; the
// xor-shifts fold high bits into the low ones that LatticeValue keeps.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

double LatticeValue(int x, int y, int period, std::uint32_t seed) {
  // Maps negative coordinates into 0..period-1 as well: with period 4, -1 % 4 is -1 in C++, and
  // adding 4 then taking % 4 gives 3. Lattice points period apart therefore share a value, which
  // makes the noise tile.
  const auto wrap = [period](int v) { return static_cast<std::uint32_t>(((v % period) + period) % period); };
  // The low 16 bits are scaled to 0..1 inclusive.
  return (Hash(wrap(x), wrap(y), seed) & 0xffff) / 65535.0;
}

// Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without creases.
double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Value noise that repeats every `period` lattice cells, so the texture tiles seamlessly.
double TilingNoise(double x, double y, int period, std::uint32_t seed) {
  // floor, not a cast, so negative coordinates pick the cell below them.
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = Smooth(x - x0);
  const double fy = Smooth(y - y0);
  const double a = LatticeValue(x0, y0, period, seed);
  const double b = LatticeValue(x0 + 1, y0, period, seed);
  const double c = LatticeValue(x0, y0 + 1, period, seed);
  const double d = LatticeValue(x0 + 1, y0 + 1, period, seed);
  // Bilinear mix of the four corners with smoothed weights; the result stays within 0..1.
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Several octaves of noise, 0..1, tiling over a square of `size` pixels.
double Fractal(int px, int py, int size, int base_period, int octaves, std::uint32_t seed) {
  double sum = 0.0;
  double weight = 1.0;
  double total = 0.0;
  int period = base_period;
  for (int o = 0; o < octaves; ++o) {
    // Fits exactly `period` cells across the image, so each octave tiles at its edges: with size
    // 256 and base period 4, cells are 64 pixels wide, then 32 in the next octave.
    const double scale = static_cast<double>(period) / size;
    // seed + o gives each octave its own lattice values.
    sum += weight * TilingNoise(px * scale, py * scale, period, seed + o);
    total += weight;
    weight *= 0.5;
    period *= 2;
  }
  // Weights 1, 0.5, 0.25 and so on; dividing by their sum keeps the result in 0..1, for example by
  // 1.75 for three octaves.
  return sum / total;
}

std::uint8_t ToByte(double v) {
  // Clamped before scaling, so out-of-range values saturate; 0.5 gives lround(127.5), which is
  // 128.
  return static_cast<std::uint8_t>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0));
}

void SetPixel(RgbImage* image, int x, int y, double r, double g, double b) {
  // Row-major with three bytes per pixel; the index is widened to size_t before multiplying.
  const size_t at = (static_cast<size_t>(y) * image->width + x) * 3;
  image->pixels[at] = ToByte(r);
  image->pixels[at + 1] = ToByte(g);
  image->pixels[at + 2] = ToByte(b);
}

RgbImage Blank(int size) {
  RgbImage image;
  image.width = size;
  image.height = size;
  image.pixels.assign(static_cast<size_t>(size) * size * 3, 0);
  return image;
}

// Blue with soft white clouds.
RgbImage PaintSky() {
  const int size = 256;
  RgbImage image = Blank(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double n = Fractal(x, y, size, 4, 5, 11);
      // Noise below 0.5 is clear sky, and clouds reach full strength at about 0.833, since (0.833
      // - 0.5) * 3 = 1.
      const double cloud = std::fmin(1.0, std::fmax(0.0, (n - 0.5) * 3.0));
      SetPixel(&image, x, y, 0.35 + 0.6 * cloud, 0.55 + 0.42 * cloud, 0.95);
    }
  }
  return image;
}

// Grass with patches of bare earth.
RgbImage PaintGround() {
  const int size = 256;
  RgbImage image = Blank(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double patch = Fractal(x, y, size, 4, 4, 23);
      const double grain = Fractal(x, y, size, 32, 3, 37);
      // Below 0.45 it is pure grass; at 0.7 and above it is pure earth.
      const double earth = std::fmin(1.0, std::fmax(0.0, (patch - 0.45) * 4.0));
      const double shade = 0.8 + 0.4 * grain;
      const double r = (0.30 * (1 - earth) + 0.50 * earth) * shade;
      const double g = (0.50 * (1 - earth) + 0.40 * earth) * shade;
      const double b = (0.20 * (1 - earth) + 0.25 * earth) * shade;
      SetPixel(&image, x, y, r, g, b);
    }
  }
  return image;
}

// Light wood with dark grain running along y.
RgbImage PaintWood() {
  const int size = 128;
  RgbImage image = Blank(size);
  const double pi = 3.14159265358979;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double warp = Fractal(x, y, size, 4, 3, 51);
      // Twelve whole sine periods across the width keep the stripes seamless where the tile wraps;
      // the warp shifts stripes by up to three periods.
      const double rings = 0.5 + 0.5 * std::sin((x / static_cast<double>(size) * 12.0 + warp * 3.0) * 2.0 * pi);
      const double shade = 0.75 + 0.25 * rings;
      SetPixel(&image, x, y, 0.80 * shade, 0.58 * shade, 0.35 * shade);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argc > 0 ? argv[0] : "make_textures");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    RgbImage image;
  } textures[] = {{"sky.ppm", PaintSky()}, {"ground.ppm", PaintGround()}, {"wood.ppm", PaintWood()}};
  for (const auto& texture : textures) {
    // A slash is always inserted. Writing stops at the first failure with exit code 1, while a
    // wrong argument count gives 2.
    const std::string path = dir + "/" + texture.name;
    if (!drawstuff::WritePpm(texture.image, path)) {
      std::fprintf(stderr, "make_textures: cannot write \"%s\"\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
