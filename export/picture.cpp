#include "export/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "export/export_constants.h"
#include "export/picture_frame.h"
#include "world/object_kinds.h"
#include "world/terrain.h"

namespace {

// Layout in pixels: a 1100 x 1160 picture; the top view an 800-pixel square, 8 pixels a unit when
// everything shown lies over the terrain.
constexpr int kWidth = 1100;
constexpr int kHeight = 1160;
constexpr int kMargin = 20;
constexpr int kTopY = 56;
constexpr int kTopSize = 800;
// The generated terrain's heights lie within [0, 3]: its colours span that, a raster's its own.
constexpr double kGeneratedLowest = 0.0;
constexpr double kGeneratedHighest = 3.0;
// A view wider than the terrain leaves this share of its width free on each side, so the path and
// its markers are not cut at the edge.
constexpr double kTopPadding = 0.03;
// The scale bar is the longest of 1, 2 or 5 times a power of ten units that fits in this width.
constexpr double kScaleBarPixels = 80.0;
// The side view's height ticks: every 5 units while that makes at most this many steps, otherwise
// the smallest of 1, 2 or 5 times a power of ten that does.
constexpr double kSideTickStep = 5.0;
constexpr double kSideTickSteps = 10.0;
constexpr int kLegendX = kMargin + kTopSize + 24;
constexpr int kSideY = kTopY + kTopSize + 50;
constexpr int kSideHeight = kHeight - kSideY - 30;
constexpr int kSideLeftSpace = 40;  // for the height ticks' labels, more when they are wider
constexpr int kText = 2;  // font pixels to picture pixels
// How far beside the path a return may lie to be shown in the side view.
constexpr double kSideCorridor = 6.0;

constexpr Colour kBackground{24, 26, 30};
constexpr Colour kInk{235, 235, 235};
constexpr Colour kDimInk{160, 165, 170};
constexpr Colour kSidePanel{40, 44, 52};
constexpr Colour kSideGround{92, 88, 74};
constexpr Colour kTree{20, 85, 35};
constexpr Colour kRock{105, 100, 110};
constexpr Colour kPath{255, 255, 255};
constexpr Colour kOutline{0, 0, 0};
constexpr Colour kStart{0, 220, 255};
constexpr Colour kEnd{255, 40, 200};
constexpr Colour kWaypoint{255, 225, 40};
// The typical canopy radius, for a picture drawn without the rebuilt world.
constexpr double kTypicalCanopyRadius = 0.9;

Colour PictureColourOf(const ObjectKind& kind) { return {kind.picture.r, kind.picture.g, kind.picture.b}; }

// The colour of a return by its kind's row (a miss's for a category that is no kind's).
Colour ReturnColour(uint8_t category) { return PictureColourOf(ObjectKindOf(category)); }

// Grid coordinate k along one axis: x of row k (axis 0) or y of column k (axis 1).
double GridLine(const TerrainGrid& grid, int axis, int k) {
  return axis == 0 ? GridVertex(grid, k, 0)[0] : GridVertex(grid, 0, k)[1];
}

// The cell [k, k + 1] of the grid along `axis` that holds `value` (the nearest for a value off the
// grid, the first for one that is not a number): the last line at or below it.
int CellOf(const TerrainGrid& grid, int axis, double value) {
  const int lines = axis == 0 ? grid.rows : grid.columns;
  int low = 0, high = lines;  // lines [0, low) lie at or below value, [high, lines) above it
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (GridLine(grid, axis, middle) <= value) low = middle + 1;
    else high = middle;
  }
  return std::clamp(low - 1, 0, lines - 2);
}

// The terrain's extent: its first and last grid lines along x and y.
Extent TerrainExtent(const Run& run) {
  const TerrainGrid& grid = run.terrain;
  return {GridLine(grid, 0, 0), GridLine(grid, 0, grid.rows - 1), GridLine(grid, 1, 0),
          GridLine(grid, 1, grid.columns - 1)};
}

// Height of the terrain's triangle mesh at (x, y) in the cell (i, j); not a number where the
// triangle there is missing (a raster's no-data vertex is one of its corners).
double HeightInCell(const Run& run, int i, int j, double x, double y) {
  const TerrainGrid& grid = run.terrain;
  const double x0 = GridLine(grid, 0, i), x1 = GridLine(grid, 0, i + 1);
  const double y0 = GridLine(grid, 1, j), y1 = GridLine(grid, 1, j + 1);
  const double u = std::clamp((x - x0) / (x1 - x0), 0.0, 1.0), v = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
  auto z = [&](int a, int b) {
    const std::size_t k = VertexIndex(grid, i + a, j + b);
    return VertexMissing(grid, k) ? std::nan("") : GridVertexAt(grid, k)[2];
  };
  if ((i + j) % 2 == 0) {
    // Diagonal (i, j)-(i+1, j+1): above it (v > u) the triangle with (i, j+1), below with (i+1, j).
    if (v >= u) return z(0, 0) + u * (z(1, 1) - z(0, 1)) + v * (z(0, 1) - z(0, 0));
    return z(0, 0) + u * (z(1, 0) - z(0, 0)) + v * (z(1, 1) - z(1, 0));
  }
  // Diagonal (i+1, j)-(i, j+1).
  if (u + v <= 1) return z(0, 0) + u * (z(1, 0) - z(0, 0)) + v * (z(0, 1) - z(0, 0));
  return z(1, 1) + (1 - u) * (z(0, 1) - z(1, 1)) + (1 - v) * (z(1, 0) - z(1, 1));
}

bool OverTerrain(const Extent& terrain, double x, double y) {
  return x >= terrain.x_min && x <= terrain.x_max && y >= terrain.y_min && y <= terrain.y_max;
}

// The heights the terrain's colours span: the generated terrain's [0, 3], a raster's lowest and
// highest present heights.
struct HeightSpan {
  double low = kGeneratedLowest, high = kGeneratedHighest;
};

HeightSpan TerrainHeights(const Run& run) {
  HeightSpan span;
  if (!run.info.terrain) return span;
  span.low = INFINITY, span.high = -INFINITY;
  for (std::size_t k = 0; k < VertexCount(run.terrain); ++k) {
    if (VertexMissing(run.terrain, k)) continue;
    span.low = std::min(span.low, GridVertexAt(run.terrain, k)[2]);
    span.high = std::max(span.high, GridVertexAt(run.terrain, k)[2]);
  }
  if (!(span.low <= span.high)) span = HeightSpan{};
  if (span.high == span.low) span.high = span.low + 1;
  return span;
}

// Height of the terrain from low to high: dark olive to pale sand.
Colour TerrainColour(double height, double light, const HeightSpan& span) {
  const double t = std::clamp((height - span.low) / (span.high - span.low), 0.0, 1.0);
  const double r = 55 + t * 135, g = 72 + t * 105, b = 50 + t * 85;
  const double shade = std::clamp(light, 0.35, 1.15);
  return {static_cast<uint8_t>(std::min(255.0, r * shade)), static_cast<uint8_t>(std::min(255.0, g * shade)),
          static_cast<uint8_t>(std::min(255.0, b * shade))};
}

// A height for the legend: "0" and "3" for the generated span, one decimal for a raster's.
std::string HeightLabel(double height) {
  if (height == std::floor(height) && std::fabs(height) < 1e9) return std::to_string(static_cast<long long>(height));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", height);
  return text;
}

// How far either side of a point the terrain's slope is measured, in world units.
constexpr double kSlopeReach = 0.5;

// Where the terrain's shading samples one axis of the view's pixels [first, last]: each pixel's
// centre and the points kSlopeReach either side of it (for the slope), as indices into `values`,
// the distinct coordinates sampled, with their cells. A pixel whose centre lies off the terrain
// samples the terrain's nearest edge, and no sample lies beyond the edge.
struct TerrainAxis {
  std::vector<double> values;
  std::vector<int> cells;
  std::vector<std::size_t> at, before, after;  // one each per pixel
};

template <class World>
TerrainAxis SampleTerrainAxis(const TerrainGrid& grid, int grid_axis, double low, double high, int first, int last,
                              World world) {
  TerrainAxis axis;
  std::vector<double> at, before, after;
  for (int p = first; p <= last; ++p) {
    at.push_back(std::clamp(world(p), low, high));
    before.push_back(std::max(at.back() - kSlopeReach, low));
    after.push_back(std::min(at.back() + kSlopeReach, high));
  }
  // At 8 pixels a unit the points either side are other pixels' centres: each is sampled once.
  axis.values = at;
  axis.values.insert(axis.values.end(), before.begin(), before.end());
  axis.values.insert(axis.values.end(), after.begin(), after.end());
  std::sort(axis.values.begin(), axis.values.end());
  axis.values.erase(std::unique(axis.values.begin(), axis.values.end()), axis.values.end());
  for (const double v : axis.values) axis.cells.push_back(CellOf(grid, grid_axis, v));
  auto index = [&](double v) {
    return static_cast<std::size_t>(std::lower_bound(axis.values.begin(), axis.values.end(), v) - axis.values.begin());
  };
  for (std::size_t k = 0; k < at.size(); ++k) {
    axis.at.push_back(index(at[k]));
    axis.before.push_back(index(before[k]));
    axis.after.push_back(index(after[k]));
  }
  return axis;
}

// The view's pixels [*first, *last] along one axis whose centres lie over the terrain, whose edges
// in picture pixels (from the view's corner) are at `low` and `high`; the one pixel holding the
// terrain when it is narrower than a pixel. False when the terrain lies outside the view.
bool TerrainPixels(double low, double high, int size, int* first, int* last) {
  double a = std::ceil(low - 0.5), b = std::floor(high - 0.5);
  if (a > b) a = b = std::floor((low + high) / 2);
  a = std::max(a, 0.0), b = std::min(b, size - 1.0);
  if (!(a <= b)) return false;
  *first = static_cast<int>(a), *last = static_cast<int>(b);
  return true;
}

// Terrain heights along the line y = ys.values[row] at the x samples `xs`: at all of them, or
// (`only`) at the listed ones alone.
void FillHeightLine(const Run& run, const TerrainAxis& xs, const TerrainAxis& ys, std::size_t row,
                    const std::vector<std::size_t>* only, std::vector<double>* line) {
  line->resize(xs.values.size());
  const double y = ys.values[row];
  const int cell = ys.cells[row];
  if (only) {
    for (const std::size_t k : *only) (*line)[k] = HeightInCell(run, xs.cells[k], cell, xs.values[k], y);
  } else {
    for (std::size_t k = 0; k < xs.values.size(); ++k) (*line)[k] = HeightInCell(run, xs.cells[k], cell, xs.values[k], y);
  }
}

void DrawTopTerrain(Canvas* canvas, const Run& run, const TopFrame& frame) {
  int px0, px1, py0, py1;
  const Extent terrain = TerrainExtent(run);
  if (!TerrainPixels(frame.Across(terrain.x_min), frame.Across(terrain.x_max), frame.size, &px0, &px1) ||
      !TerrainPixels(frame.Down(terrain.y_max), frame.Down(terrain.y_min), frame.size, &py0, &py1))
    return;
  const HeightSpan span = TerrainHeights(run);
  const TerrainAxis xs =
      SampleTerrainAxis(run.terrain, 0, terrain.x_min, terrain.x_max, px0, px1, [&](int p) { return frame.WorldX(p); });
  const TerrainAxis ys =
      SampleTerrainAxis(run.terrain, 1, terrain.y_min, terrain.y_max, py0, py1, [&](int p) { return frame.WorldY(p); });
  // Each y sampled gets its line of heights once: in full where it is a pixel row's centre, at the
  // columns' centres alone where it only serves a slope. Rows go down (y falls), so a line above
  // the current row's upper sample is never needed again.
  std::vector<bool> is_centre(ys.values.size(), false);
  for (const std::size_t k : ys.at) is_centre[k] = true;
  std::vector<std::size_t> centres(xs.at);
  std::sort(centres.begin(), centres.end());
  centres.erase(std::unique(centres.begin(), centres.end()), centres.end());
  std::vector<std::vector<double>> lines(ys.values.size());
  std::vector<bool> filled(ys.values.size(), false);
  auto line = [&](std::size_t k) -> const std::vector<double>& {
    if (!filled[k]) {
      FillHeightLine(run, xs, ys, k, is_centre[k] ? nullptr : &centres, &lines[k]);
      filled[k] = true;
    }
    return lines[k];
  };
  std::size_t kept = lines.size();  // lines [kept, end) are released
  for (int py = py0; py <= py1; ++py) {
    const std::size_t r = static_cast<std::size_t>(py - py0);
    const std::vector<double>& here = line(ys.at[r]);
    const std::vector<double>& up = line(ys.after[r]);
    const std::vector<double>& down = line(ys.before[r]);
    uint8_t* pixel = canvas->rgb.data() + (static_cast<std::size_t>(frame.top + py) * canvas->width + frame.left + px0) * 3;
    for (int px = px0; px <= px1; ++px, pixel += 3) {
      const std::size_t c = static_cast<std::size_t>(px - px0);
      const std::size_t at = xs.at[c];
      const double h = here[at];
      if (std::isnan(h)) continue;  // a hole in a raster: the background shows through
      // Light from the north-west, 45 degrees up; the slope from the heights either side, each
      // kSlopeReach away (nearer at the terrain's edge; flat where a side lies in a hole).
      double gx = (here[xs.after[c]] - here[xs.before[c]]) / (2 * kSlopeReach);
      double gy = (up[at] - down[at]) / (2 * kSlopeReach);
      if (std::isnan(gx)) gx = 0;
      if (std::isnan(gy)) gy = 0;
      const double nx = -gx, ny = -gy, nz = 1.0;
      const double light = (nx * -0.5 + ny * 0.5 + nz * 0.7071) / std::sqrt(nx * nx + ny * ny + nz * nz) / 0.7071;
      const Colour colour = TerrainColour(h, 0.25 + 0.75 * light, span);
      pixel[0] = colour.r, pixel[1] = colour.g, pixel[2] = colour.b;
    }
    // Lines above this row's upper sample are done with.
    for (; kept > ys.after[r] + 1; --kept) std::vector<double>().swap(lines[kept - 1]);
  }
}

void DrawTopWorld(Canvas* canvas, const Run& run, const std::vector<TreeShape>* shapes, const TopFrame& frame) {
  const double scale = frame.pixels_per_unit;
  for (const RockLine& rock : run.rocks) {
    const double half = (rock.length - rock.width) / 2 * std::cos(rock.phi);
    const double ax = std::cos(rock.theta) * half, ay = std::sin(rock.theta) * half;
    FillCapsule(canvas, frame.X(rock.x - ax), frame.Y(rock.y - ay), frame.X(rock.x + ax), frame.Y(rock.y + ay),
                rock.width / 2 * scale, kRock);
  }
  for (std::size_t t = 0; t < run.trees.size(); ++t) {
    const TreeLine& tree = run.trees[t];
    const double radius = shapes ? (*shapes)[t].canopy_width / 2 : kTypicalCanopyRadius;
    FillDisc(canvas, frame.X(tree.x), frame.Y(tree.y), radius * scale, kTree, 0.9);
    FillDisc(canvas, frame.X(tree.x), frame.Y(tree.y), std::max(1.0, tree.trunk_width / 2 * scale), {70, 45, 25});
  }
}

// Each mesh object's outline in its kind's picture colour, over the trees and rocks.
void DrawTopObjects(Canvas* canvas, const Run& run, const TopFrame& frame) {
  for (const MeshObject& object : run.object_meshes) {
    const std::vector<std::array<double, 2>> outline = TopOutline(object);
    const PictureColour c = ObjectKindOf(object.category).picture;
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const auto& a = outline[k];
      const auto& b = outline[(k + 1) % outline.size()];
      DrawLine(canvas, frame.X(a[0]), frame.Y(a[1]), frame.X(b[0]), frame.Y(b[1]), 2.0, Colour{c.r, c.g, c.b});
    }
  }
}

// The path as a white line with a black outline: all outlines first, so no outline crosses the line.
template <class ToX, class ToY>
void DrawPath(Canvas* canvas, std::size_t first, std::size_t end, ToX to_x, ToY to_y) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t s = first; s + 1 < end; ++s)
      DrawLine(canvas, to_x(s), to_y(s), to_x(s + 1), to_y(s + 1), pass == 0 ? 4.5 : 2.0, pass == 0 ? kOutline : kPath);
  }
}

void DrawMarker(Canvas* canvas, double x, double y, Colour colour, const std::string& label) {
  FillDisc(canvas, x, y, 8, kOutline);
  FillDisc(canvas, x, y, 6, colour);
  // The label's corner, kept on the canvas (a marker far off the canvas has none).
  if (!(x > -kWidth && x < 2 * kWidth && y > -kHeight && y < 2 * kHeight)) return;
  const int tx = static_cast<int>(x) + 11, ty = static_cast<int>(y) - 16;
  FillRect(canvas, tx - 2, ty - 2, tx + TextWidth(label, kText) + 2, ty + 7 * kText + 2, kOutline);
  DrawText(canvas, tx, ty, label, colour, kText);
}

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Horizontal distance flown up to each step, for the side view, in units multiplied by `scale`.
std::vector<double> DistanceAlongPath(const Run& run, std::size_t first, std::size_t end, double scale) {
  std::vector<double> along(run.poses.size(), 0.0);
  for (std::size_t s = first + 1; s < end; ++s) {
    const Pose &a = run.poses[s - 1], &b = run.poses[s];
    along[s] = along[s - 1] + std::hypot(b.x * scale - a.x * scale, b.y * scale - a.y * scale);
  }
  return along;
}

struct SideFrame {
  double s0, s1, z0, z1;
  int left, right, top, bottom;
  double X(double s) const { return left + (s - s0) / (s1 - s0) * (right - left); }
  double Y(double z) const { return bottom - (z - z0) / (z1 - z0) * (bottom - top); }
};

// The side view as far as the returns: its frame, the ground under the path, and what the points
// and the rest need.
struct SideView {
  bool empty = true;
  // Distances along the path are multiplied by this: 1, or 2^-64 for a path beyond 1e300, so
  // that their sums do not overflow.
  double scale = 1.0;
  SideFrame frame{};
  std::vector<double> along;
  std::vector<std::pair<double, double>> travel;  // unit direction of travel at each step
  std::vector<std::pair<double, std::string>> ticks;  // heights and their labels
};

// The height ticks from z0 to z1: every 5 units, or a rounder step when that would make too many.
std::vector<std::pair<double, std::string>> HeightTicks(double z0, double z1) {
  std::vector<std::pair<double, std::string>> ticks;
  double step = kSideTickStep;
  if ((z1 - z0) / step > kSideTickSteps) step = RoundStepAtLeast((z1 - z0) / kSideTickSteps);
  if (!(step > 0)) return ticks;
  // Every multiple of the step from z0 to z1: at most kSideTickSteps + 1 of them, and the count
  // is capped again against rounding.
  for (double k = std::ceil(z0 / step); k * step <= z1 && ticks.size() < 2 * kSideTickSteps; ++k)
    ticks.push_back({k * step, ShortNumber(k * step)});
  return ticks;
}

SideView BeginSideView(Canvas* canvas, const Run& run, std::size_t first, std::size_t end) {
  SideView view;
  const int top = kSideY + 28, bottom = kSideY + kSideHeight - 20;
  DrawText(canvas, kMargin, kSideY, "side view along the path: distance flown across, height up (returns within " +
                                        std::to_string(static_cast<int>(kSideCorridor)) + " units of the path)",
           kInk, kText);
  if (end <= first) {
    FillRect(canvas, kMargin + kSideLeftSpace, top, kWidth - kMargin, bottom, kSidePanel);
    DrawText(canvas, kMargin + kSideLeftSpace + 20, top + 20, "no logged steps", kInk, kText);
    return view;
  }
  view.empty = false;
  for (std::size_t s = first; s < end; ++s)
    if (!(std::fabs(run.poses[s].x) <= 1e300 && std::fabs(run.poses[s].y) <= 1e300)) view.scale = std::ldexp(1.0, -64);
  view.along = DistanceAlongPath(run, first, end, view.scale);
  const std::vector<double>& along = view.along;
  // Heights from just below the ground (or 4 below the lowest pose) to 4 above the highest pose.
  // (from the raster's lowest height rather than 0).
  const double base = TerrainHeights(run).low;
  double zmax = base + 10, zmin = base - 1.5;
  for (std::size_t s = first; s < end; ++s) {
    zmax = std::max(zmax, run.poses[s].z + 4);
    zmin = std::min(zmin, run.poses[s].z - 4);
  }
  view.ticks = HeightTicks(zmin, zmax);
  int label_width = 0;
  for (const auto& tick : view.ticks) label_width = std::max(label_width, TextWidth(tick.second, kText));
  const int left = kMargin + std::max(kSideLeftSpace, label_width + 8), right = kWidth - kMargin;
  FillRect(canvas, left, top, right, bottom, kSidePanel);
  // From 4 units before the start to 4 beyond the end, and 30 units at least.
  const double unit = view.scale;
  view.frame = {along[first] - 4 * unit, std::max(along[end - 1] + 4 * unit, along[first] + 30 * unit), zmin, zmax,
                left, right, top, bottom};
  const SideFrame& f = view.frame;
  // Ground under the path, column by column, where the path is over the terrain.
  const Extent terrain = TerrainExtent(run);
  std::size_t segment = first;
  for (int px = left; px < right; ++px) {
    const double s = f.s0 + (px + 0.5 - left) / (right - left) * (f.s1 - f.s0);
    while (segment + 1 < end && along[segment + 1] < s) ++segment;
    const Pose& a = run.poses[segment];
    const Pose& b = run.poses[std::min(segment + 1, end - 1)];
    const double span = along[std::min(segment + 1, end - 1)] - along[segment];
    const double t = span > 0 ? std::clamp((s - along[segment]) / span, 0.0, 1.0) : 0.0;
    const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
    if (!OverTerrain(terrain, x, y)) continue;
    const double height = TerrainHeight(run, x, y);
    if (std::isnan(height)) continue;  // over a hole in a raster
    const double ground = f.Y(height);
    if (!(ground < bottom)) continue;  // below the frame, or heights too far apart to scale
    for (int py = ground > top ? static_cast<int>(ground) : top; py < bottom; ++py) SetPixel(canvas, px, py, kSideGround);
  }
  // The direction of travel at each step (the heading points backward in a backward flight): to
  // the next pose, or the last one seen while hovering or climbing.
  view.travel.assign(run.poses.size(), {1.0, 0.0});
  for (std::size_t s = first; s < end; ++s) {
    const std::size_t a = s + 1 < end ? s : (s > first ? s - 1 : s);
    const std::size_t b = std::min(a + 1, end - 1);
    const double dx = run.poses[b].x * view.scale - run.poses[a].x * view.scale;
    const double dy = run.poses[b].y * view.scale - run.poses[a].y * view.scale;
    const double length = std::hypot(dx, dy);
    if (length > 1e-9 * view.scale && std::isfinite(length)) {
      view.travel[s] = {dx / length, dy / length};
    } else if (s > first) {
      view.travel[s] = view.travel[s - 1];
    } else {
      view.travel[s] = {std::cos(run.poses[s].heading), std::sin(run.poses[s].heading)};
    }
  }
  return view;
}

// A return in the side view: placed along the path by how far ahead of its pose it lies, drawn
// when it lies within the corridor beside the path.
void DrawSidePoint(Canvas* canvas, const Run& run, const SideView& view, const ExportPoint& p, Colour colour) {
  const std::size_t s = static_cast<std::size_t>(p.time);
  const Pose& pose = run.poses[s];
  const auto [hx, hy] = view.travel[s];
  const double dx = p.x - pose.x, dy = p.y - pose.y;
  if (!(std::fabs(-hy * dx + hx * dy) <= kSideCorridor)) return;
  const SideFrame& f = view.frame;
  const double px = f.X(view.along[s] + hx * dx * view.scale + hy * dy * view.scale), py = f.Y(p.z);
  if (!(py >= f.top && py < f.bottom && px >= f.left && px < f.right)) return;
  BlendPoint(canvas, px, py, colour, 0.7);
}

void FinishSideView(Canvas* canvas, const Run& run, const SideView& view, std::size_t first, std::size_t end) {
  if (view.empty) return;
  const SideFrame& f = view.frame;
  const std::vector<double>& along = view.along;
  DrawPath(
      canvas, first, end, [&](std::size_t s) { return f.X(along[s]); }, [&](std::size_t s) { return f.Y(run.poses[s].z); });
  FillDisc(canvas, f.X(along[first]), f.Y(run.poses[first].z), 6, kStart);
  FillDisc(canvas, f.X(along[end - 1]), f.Y(run.poses[end - 1].z), 6, kEnd);
  // Height ticks; distance at the right end.
  for (const auto& [z, label] : view.ticks) {
    DrawLine(canvas, f.left - 6, f.Y(z), f.left, f.Y(z), 1, kDimInk);
    DrawText(canvas, kMargin, static_cast<int>(f.Y(z)) - 6, label, kDimInk, kText);
  }
  const std::string flown = LongNumber((along[end - 1] - along[first]) / view.scale) + " units flown";
  DrawText(canvas, f.right - TextWidth(flown, kText), f.bottom + 4, flown, kDimInk, kText);
}

void Swatch(Canvas* canvas, int* y, Colour colour, const std::string& label, int kind = 0) {
  const int x = kLegendX;
  if (kind == 0) FillRect(canvas, x, *y + 2, x + 14, *y + 14, colour);
  if (kind == 1) FillDisc(canvas, x + 7, *y + 8, 7, colour);
  if (kind == 2) DrawLine(canvas, x, *y + 8, x + 16, *y + 8, 3, colour);
  DrawText(canvas, x + 24, *y + 1, label, kInk, kText);
  *y += 24;
}

// The top view's square: the terrain at 8 pixels a unit, or wider to hold the whole path and
// every point drawn.
TopFrame FitTopView(const Run& run, const FanAngles& fan, const Selection& selection, StepRange steps) {
  Extent shown{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (std::size_t s = steps.first; s < steps.end; ++s) IncludePoint(&shown, run.poses[s].x, run.poses[s].y);
  for (const Waypoint& w : run.info.waypoints) IncludePoint(&shown, w.x, w.y);
  ForEachPoint(
      run, fan, selection, [&](const ExportPoint& p) { IncludePoint(&shown, p.x, p.y); }, [](std::size_t) {});
  const Extent terrain = TerrainExtent(run);
  return FitTopFrame(terrain, shown, kTopPadding, kMargin, kTopY, kTopSize);
}

}  // namespace

double TerrainHeight(const Run& run, double x, double y) {
  return HeightInCell(run, CellOf(run.terrain, 0, x), CellOf(run.terrain, 1, y), x, y);
}

std::vector<LegendLine> ReturnLegend(const std::vector<uint64_t>& counts, uint64_t misses, bool show_misses,
                                     ObjectKinds kinds) {
  // Each label padded to a column of 8 characters, so the counts line up.
  auto line = [](const ObjectKind& kind, uint64_t count) {
    std::string label = kind.legend;
    label.resize(std::max<std::size_t>(label.size() + 1, 8), ' ');
    return LegendLine{PictureColourOf(kind), label + Thousands(count)};
  };
  std::vector<std::size_t> order(kinds.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return kinds[a].las_class < kinds[b].las_class; });
  std::vector<LegendLine> lines;
  for (const std::size_t k : order) lines.push_back(line(kinds[k], k < counts.size() ? counts[k] : 0));
  if (show_misses) lines.push_back(line(kNothingHit, misses));
  return lines;
}

Canvas DrawFlightPicture(const Run& run, const FanAngles& fan, const Selection& selection,
                         const std::vector<TreeShape>* shapes) {
  Canvas canvas = MakeCanvas(kWidth, kHeight, kBackground);
  const StepRange steps = SelectedSteps(run, selection);
  const TopFrame frame = FitTopView(run, fan, selection, steps);
  DrawTopTerrain(&canvas, run, frame);
  DrawTopWorld(&canvas, run, shapes, frame);
  DrawTopObjects(&canvas, run, frame);
  const SideView side = BeginSideView(&canvas, run, steps.first, steps.end);

  // Each return once: into the top view, into the side view, and counted by kind in the
  // table's order (misses apart).
  std::vector<uint64_t> counts(kObjectKinds.size(), 0);
  uint64_t misses = 0;
  ForEachPoint(
      run, fan, selection,
      [&](const ExportPoint& p) {
        const Colour colour = ReturnColour(p.category);
        BlendPoint(&canvas, frame.X(p.x), frame.Y(p.y), colour, 0.8);
        if (!side.empty) DrawSidePoint(&canvas, run, side, p, colour);
        const ObjectKind* kind = FindObjectKind(p.category);
        ++(kind != nullptr ? counts[static_cast<std::size_t>(kind - kObjectKinds.data())] : misses);
      },
      [](std::size_t) {});
  DrawPath(
      &canvas, steps.first, steps.end, [&](std::size_t s) { return frame.X(run.poses[s].x); },
      [&](std::size_t s) { return frame.Y(run.poses[s].y); });
  // The autopilot's waypoints, where the flight had any: a ring each, over the path.
  for (const Waypoint& w : run.info.waypoints) {
    FillDisc(&canvas, frame.X(w.x), frame.Y(w.y), 5.5, kOutline);
    FillDisc(&canvas, frame.X(w.x), frame.Y(w.y), 4, kWaypoint);
    FillDisc(&canvas, frame.X(w.x), frame.Y(w.y), 2, kOutline);
  }
  if (steps.end > steps.first) {
    DrawMarker(&canvas, frame.X(run.poses[steps.first].x), frame.Y(run.poses[steps.first].y), kStart, "start");
    DrawMarker(&canvas, frame.X(run.poses[steps.end - 1].x), frame.Y(run.poses[steps.end - 1].y), kEnd, "end");
  }
  // Title.
  std::string title = "zorvik flight: ";
  if (steps.end > steps.first) {
    title += Thousands(steps.end - steps.first) + " steps (time " + std::to_string(steps.first) + " to " +
             std::to_string(steps.end - 1) + "), ";
  } else {
    title += "no steps, ";
  }
  uint64_t shown = misses;
  for (const uint64_t count : counts) shown += count;
  title += Thousands(shown) + " returns";
  if (selection.every > 1) title += " from every " + std::to_string(selection.every) + "th step";
  DrawText(&canvas, kMargin, 18, title, kInk, 3);

  // Legend.
  int y = kTopY;
  DrawText(&canvas, kLegendX, y, "top: x right, y up", kDimInk, kText);
  y += 30;
  DrawText(&canvas, kLegendX, y, "returns by class", kInk, kText);
  y += 24;
  for (const LegendLine& line : ReturnLegend(counts, misses, selection.keep_misses, RunObjectKinds(run)))
    Swatch(&canvas, &y, line.colour, line.text);
  y += 12;
  DrawText(&canvas, kLegendX, y, "world", kInk, kText);
  y += 24;
  Swatch(&canvas, &y, kTree, shapes ? "tree canopy" : "tree (canopy typical)", 1);
  Swatch(&canvas, &y, kRock, "rock", 1);
  for (const ObjectKind& kind : kObjectKinds) {
    bool present = false;
    for (const MeshObject& object : run.object_meshes) present = present || object.category == kind.category;
    if (present) Swatch(&canvas, &y, PictureColourOf(kind), std::string(kind.legend) + " outline", 1);
  }
  Swatch(&canvas, &y, kPath, "flight path", 2);
  Swatch(&canvas, &y, kStart, "start", 1);
  Swatch(&canvas, &y, kEnd, "end", 1);
  if (!run.info.waypoints.empty()) Swatch(&canvas, &y, kWaypoint, "waypoint", 1);
  y += 12;
  DrawText(&canvas, kLegendX, y, "terrain height", kInk, kText);
  y += 24;
  const HeightSpan span = TerrainHeights(run);
  for (int px = 0; px < 200; ++px) {
    const Colour c = TerrainColour(span.low + (span.high - span.low) * px / 199, 1.0, span);
    FillRect(&canvas, kLegendX + px, y, kLegendX + px + 1, y + 14, c);
  }
  y += 18;
  const std::string low = HeightLabel(span.low), high = HeightLabel(span.high);
  DrawText(&canvas, kLegendX, y, low, kDimInk, kText);
  DrawText(&canvas, kLegendX + 200 - TextWidth(high, kText), y, high, kDimInk, kText);
  y += 36;
  const double bar_units = RoundStepAtMost(kScaleBarPixels / frame.pixels_per_unit);
  if (bar_units > 0) {
    const int bar = static_cast<int>(std::lround(bar_units * frame.pixels_per_unit));
    FillRect(&canvas, kLegendX, y, kLegendX + bar, y + 4, kInk);
    DrawText(&canvas, kLegendX + bar + 10, y - 5, LongNumber(bar_units) + " units", kInk, kText);
  }

  FinishSideView(&canvas, run, side, steps.first, steps.end);
  return canvas;
}

std::vector<std::array<double, 2>> TopOutline(const MeshObject& object) {
  std::vector<std::array<double, 2>> points;
  for (std::size_t v = 0; v + 2 < object.vertices.size(); v += 3) points.push_back({object.vertices[v], object.vertices[v + 1]});
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;
  // Andrew's monotone chain: the lower hull left to right, then the upper one back.
  auto turn = [](const std::array<double, 2>& o, const std::array<double, 2>& a, const std::array<double, 2>& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<std::array<double, 2>> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}
