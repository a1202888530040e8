/*
 * Adds seeded, machine-independent noise to the scanner's returns. SeedScanNoise fills the four
 * xoshiro256** words from SplitMix64 and NextNoiseBits advances them. NextUniform and NextGaussian
 * shape those bits, and AddScanNoise draws from the one shared state as it walks the fan's records
 * in ray order. The same seed, pattern and returns therefore give the same noise.
 */
#include "scanner/range_noise.h"

#include <algorithm>
#include <cmath>

#include "scanner/laser_fan.h"

namespace {

// Called here only with k of 7 and 45; a k of 0 would shift by 64, which C++ leaves undefined.
uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

uint64_t NextSplitMix64(uint64_t* state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void SeedScanNoise(ScanNoise* noise, uint64_t seed, double sigma, double dropout) {
  noise->sigma = sigma;
  noise->dropout = dropout;
  uint64_t splitmix = seed;
  for (uint64_t& word : noise->state) word = NextSplitMix64(&splitmix);
}

uint64_t NextNoiseBits(ScanNoise* noise) {
  uint64_t* s = noise->state;
  const uint64_t result = RotateLeft(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = RotateLeft(s[3], 45);
  return result;
}

// Shifting by 11 keeps the top 53 bits, and scaling by 2 to the -53 maps them to 0 up to 1 -
// 2^-53.
double NextUniform(ScanNoise* noise) { return static_cast<double>(NextNoiseBits(noise) >> 11) * 0x1.0p-53; }

double NextGaussian(ScanNoise* noise) {
  // 1 - u lies in (0, 1], so the logarithm is finite.
  const double u1 = 1.0 - NextUniform(noise);
  const double u2 = NextUniform(noise);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}

bool ScanNoiseIsOff(const ScanNoise& noise) { return noise.sigma == 0 && noise.dropout == 0; }

void AddScanNoise(ScanNoise* noise, const ScanPattern& pattern, LaserFan* fan) {
  if (ScanNoiseIsOff(*noise)) return;
  const int rays = RaysPerStep(pattern);
  for (int k = 0; k < rays; ++k) {
    LaserRay& record = fan->records[k];
    // The dropout draw comes first, and a dropped ray skips the Gaussian, so a ray takes none to
    // three uniforms; a change in which rays hit shifts every later draw.
    if (noise->dropout > 0 && NextUniform(noise) < noise->dropout) {
      record.range = pattern.max_range;
      record.category = 0;
      record.hit_geom = nullptr;
      continue;
    }
    if (noise->sigma > 0 && record.hit_geom != nullptr)
      record.range = std::clamp(record.range + noise->sigma * NextGaussian(noise), 0.0, pattern.max_range);
  }
}
