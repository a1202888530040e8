// Where flight.png's views place the world: the top view's square fitted around everything it
// shows, and the round steps of its scale bar and height ticks. Every function here costs the same
// whatever the size of the coordinates.
#pragma once

#include <string>

// An axis-aligned box in world units.
struct Extent {
  double x_min, x_max, y_min, y_max;
};

// Grows `extent` to hold (x, y); values that are not finite numbers are left out.
void IncludePoint(Extent* extent, double x, double y);

// A square view of the world: world (x, y) at picture pixel (X(x), Y(y)), y up. Coordinates are
// multiplied by `scale` (1, or a power of two that brings the largest doubles within reach, so
// nothing overflows) before they are placed.
struct TopFrame {
  double x_min, y_max;      // the view's top left corner, scaled
  double pixels_per_scaled;  // pixels a scaled unit
  double scale;
  double pixels_per_unit;   // pixels a world unit: for sizes and the scale bar (0 when too small)
  int left, top, size;      // the view's square on the picture, in pixels
  // Pixels from the view's left and top edges.
  double Across(double x) const { return (x * scale - x_min) * pixels_per_scaled; }
  double Down(double y) const { return (y_max - y * scale) * pixels_per_scaled; }
  double X(double x) const { return left + Across(x); }
  double Y(double y) const { return top + Down(y); }
  // The world at the centre of picture pixel (px, py), counted from the view's corner.
  double WorldX(int px) const { return (x_min + (px + 0.5) / pixels_per_scaled) / scale; }
  double WorldY(int py) const { return (y_max - (py + 0.5) / pixels_per_scaled) / scale; }
};

// The view that shows exactly `home` when `shown` lies inside it; otherwise a square around
// `shown`, centred on it, with `padding` (a share of its width) free on each side.
TopFrame FitTopFrame(const Extent& home, const Extent& shown, double padding, int left, int top, int size);

// The largest of 1, 2 and 5 times a power of ten that is at most `limit`; 0 when there is none
// (limit not a positive finite number).
double RoundStepAtMost(double limit);
// The smallest of 1, 2 and 5 times a power of ten that is at least `limit`; 0 when there is none.
double RoundStepAtLeast(double limit);

// A whole number with thousands separated by commas ("12,345"); beyond 10^15 three significant
// digits and a power of ten ("1.23e20").
std::string LongNumber(double value);
// A whole number as plain digits while it is short ("-15", "45000"); from 10^5 on three
// significant digits and a power of ten ("2e8", "1.5e9"), so a tick's label stays narrow.
std::string ShortNumber(double value);
