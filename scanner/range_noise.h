// Range noise and dropout of the scanner's returns, from a generator of the program's own.
//
// Each logged step's returns pass through AddScanNoise in the log's order (the scan pattern's ray
// order). For every ray, when dropout > 0, one uniform draw decides whether the return is lost: a
// lost return is logged as a miss (the pattern's max_range, category 0, no geom). A kept hit, when
// sigma > 0, gets Gaussian noise of standard deviation sigma added to its range, the result
// clamped to [0, max_range]; its category and geom stay the truth. A miss stays a miss, exactly
// max_range with category 0, and takes no Gaussian draw.
//
// The generator is xoshiro256** seeded through SplitMix64, and the Gaussian is Box-Muller in plain
// double arithmetic, written here rather than taken from rand (whose draws shape the world and
// whose sequence is the runtime library's) or from <random>'s distributions (whose output the
// standard leaves to each library version): a flight with noise is the same on every machine.
#pragma once

#include <cstdint>

struct LaserFan;
struct ScanPattern;

struct ScanNoise {
  double sigma = 0;    // standard deviation of the range noise, world units; 0: none
  double dropout = 0;  // probability that a return is lost, in [0, 1); 0: none
  uint64_t state[4] = {};  // xoshiro256** state, never all zero once seeded
};

// The next SplitMix64 output; advances *state.
uint64_t NextSplitMix64(uint64_t* state);
// Sets the noise parameters and seeds the generator: the four words of state are SplitMix64's
// first four outputs from `seed`.
void SeedScanNoise(ScanNoise* noise, uint64_t seed, double sigma, double dropout);
// The next xoshiro256** output.
uint64_t NextNoiseBits(ScanNoise* noise);
// A uniform double in [0, 1) from the top 53 bits of one output.
double NextUniform(ScanNoise* noise);
// A standard normal value from two uniforms (Box-Muller, cosine branch).
double NextGaussian(ScanNoise* noise);
// True when the noise changes nothing (and draws nothing).
bool ScanNoiseIsOff(const ScanNoise& noise);
// Applies dropout and range noise to every return of `fan`, cast with `pattern`, in log order, as the comment above
// describes. Does nothing, and draws nothing, when the noise is off.
void AddScanNoise(ScanNoise* noise, const ScanPattern& pattern, LaserFan* fan);
