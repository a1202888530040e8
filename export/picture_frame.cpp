#include "export/picture_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

void IncludePoint(Extent* extent, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  extent->x_min = std::min(extent->x_min, x), extent->x_max = std::max(extent->x_max, x);
  extent->y_min = std::min(extent->y_min, y), extent->y_max = std::max(extent->y_max, y);
}

TopFrame FitTopFrame(const Extent& home, const Extent& shown, double padding, int left, int top, int size) {
  if (shown.x_min >= home.x_min && shown.x_max <= home.x_max && shown.y_min >= home.y_min &&
      shown.y_max <= home.y_max) {
    const double width = std::max(home.x_max - home.x_min, home.y_max - home.y_min);
    return {home.x_min, home.y_max, size / width, 1.0, size / width, left, top, size};
  }
  Extent all = home;
  IncludePoint(&all, shown.x_min, shown.y_min);
  IncludePoint(&all, shown.x_max, shown.y_max);
  // Beyond 1e300 the view's width and corner could overflow: place everything scaled by 2^-64,
  // exactly, as a power of two.
  const double largest = std::max({std::fabs(all.x_min), std::fabs(all.x_max), std::fabs(all.y_min), std::fabs(all.y_max)});
  const double scale = largest > 1e300 ? std::ldexp(1.0, -64) : 1.0;
  all = {all.x_min * scale, all.x_max * scale, all.y_min * scale, all.y_max * scale};
  const double centre_x = all.x_min / 2 + all.x_max / 2, centre_y = all.y_min / 2 + all.y_max / 2;
  const double half = std::max(all.x_max / 2 - all.x_min / 2, all.y_max / 2 - all.y_min / 2) * (1 + 2 * padding);
  const double pixels_per_scaled = size / (2 * half);
  return {centre_x - half, centre_y + half, pixels_per_scaled, scale, pixels_per_scaled * scale, left, top, size};
}

namespace {

// 1, 2 or 5 times 10^k near `limit`: the largest at most it (up) or the smallest at least it.
double RoundStep(double limit, bool up) {
  if (!(limit > 0) || !std::isfinite(limit)) return 0.0;
  const double power = std::pow(10.0, std::floor(std::log10(limit)));
  // log10 may land a hair off an exact power of ten: look one power either side.
  double best = 0.0;
  for (const double p : {power / 10, power, power * 10}) {
    for (const double m : {1.0, 2.0, 5.0}) {
      const double step = m * p;
      if (!std::isfinite(step) || step <= 0) continue;
      if (up ? step >= limit && (best == 0 || step < best) : step <= limit && step > best) best = step;
    }
  }
  return best;
}

}  // namespace

double RoundStepAtMost(double limit) { return RoundStep(limit, false); }
double RoundStepAtLeast(double limit) { return RoundStep(limit, true); }

namespace {

// Three significant digits and a power of ten without a plus sign or leading zeros: "1.5e9".
std::string Scientific(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.3g", value);
  std::string out(text);
  const std::size_t e = out.find('e');
  if (e == std::string::npos) return out;
  std::string exponent = out.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return out.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

}  // namespace

std::string LongNumber(double value) {
  if (!(std::fabs(value) < 1e15)) return Scientific(value);
  const long long whole = std::llround(value);
  const std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string out = whole < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ShortNumber(double value) {
  if (!(std::fabs(value) < 1e5)) return Scientific(value);
  return std::to_string(std::llround(value));
}
