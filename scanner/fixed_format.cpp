#include "scanner/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Longest "%f" of a finite double: sign, 309 integer digits, point, six decimals.
constexpr int kMaxFixed = 320;

}  // namespace

char* AppendFixed6(char* out, double v) {
  if (!std::isfinite(v)) return out + std::snprintf(out, kMaxFixed, "%f", v);
  return std::to_chars(out, out + kMaxFixed, v, std::chars_format::fixed, 6).ptr;
}

char* AppendInt(char* out, int v) { return std::to_chars(out, out + 12, v).ptr; }
