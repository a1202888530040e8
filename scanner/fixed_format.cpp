#include "scanner/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Longest "%f" of a finite double: sign, 309 integer digits, point, six decimals.
constexpr int kMaxFixed = 320;

// The quick way covers magnitudes below this: there v * 1e6 is below 1e11, and the one rounding
// of that product is off the exact value by at most 1e11 * 2^-53 < 2e-5.
constexpr double kQuickBelow = 1e5;
// A product whose fraction lies this close to one half could round either way once the product's
// own rounding is undone: such values, and exact halves, take the exact way.
constexpr double kNearHalf = 1e-4;

// Writes n millionths as the integer part, a point and six decimals.
char* AppendMillionths(char* out, uint64_t n) {
  out = std::to_chars(out, out + 24, n / 1000000).ptr;
  *out++ = '.';
  auto fraction = static_cast<uint32_t>(n % 1000000);
  for (int k = 5; k >= 0; --k, fraction /= 10) out[k] = static_cast<char>('0' + fraction % 10);
  return out + 6;
}

}  // namespace

char* AppendFixed6(char* out, double v) {
  // The logs' numbers are small: most are written by the quick way, which gives the correctly
  // rounded text that printf gives, or leaves the value to the exact way.
  const double magnitude = std::fabs(v);
  if (magnitude < kQuickBelow) {
    const double scaled = magnitude * 1e6;
    const double rounded = std::nearbyint(scaled);
    if (std::fabs(std::fabs(scaled - rounded) - 0.5) > kNearHalf) {
      if (std::signbit(v)) *out++ = '-';
      return AppendMillionths(out, static_cast<uint64_t>(rounded));
    }
  }
  if (!std::isfinite(v)) return out + std::snprintf(out, kMaxFixed, "%f", v);
  return std::to_chars(out, out + kMaxFixed, v, std::chars_format::fixed, 6).ptr;
}

char* AppendInt(char* out, int v) { return std::to_chars(out, out + 12, v).ptr; }
