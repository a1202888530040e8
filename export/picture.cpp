#include "export/picture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "export/export_constants.h"
#include "world/object_kinds.h"
#include "world/terrain.h"

namespace {

// Layout in pixels: a 1100 x 1150 picture, the top view 8 pixels a unit.
constexpr int kWidth = 1100;
constexpr int kHeight = 1160;
constexpr int kMargin = 20;
constexpr int kTopY = 56;
constexpr int kTopSize = 800;
constexpr double kPixelsPerUnit = kTopSize / 100.0;
constexpr int kLegendX = kMargin + kTopSize + 24;
constexpr int kSideY = kTopY + kTopSize + 50;
constexpr int kSideHeight = kHeight - kSideY - 30;
constexpr int kText = 2;  // font pixels to picture pixels
// How far beside the path a return may lie to be shown in the side view.
constexpr double kSideCorridor = 6.0;

constexpr Colour kBackground{24, 26, 30};
constexpr Colour kInk{235, 235, 235};
constexpr Colour kDimInk{160, 165, 170};
constexpr Colour kSideGround{92, 88, 74};
constexpr Colour kTree{20, 85, 35};
constexpr Colour kRock{105, 100, 110};
constexpr Colour kPath{255, 255, 255};
constexpr Colour kOutline{0, 0, 0};
constexpr Colour kStart{0, 220, 255};
constexpr Colour kEnd{255, 40, 200};
// The typical canopy radius, for a picture drawn without the rebuilt world.
constexpr double kTypicalCanopyRadius = 0.9;

Colour PictureColourOf(const ObjectKind& kind) { return {kind.picture.r, kind.picture.g, kind.picture.b}; }

// The colour of a return by its kind's row (a miss's for a category that is no kind's).
Colour ReturnColour(uint8_t category) { return PictureColourOf(ObjectKindOf(category)); }

int CellOf(double value) {
  // The grid lines lie near 100 k / 32 - 50; start there and step to the right cell.
  int k = std::clamp(static_cast<int>((value + 50) * 32 / 100), 0, kGridSize - 2);
  while (k > 0 && GridCoordinate(k) > value) --k;
  while (k < kGridSize - 2 && GridCoordinate(k + 1) <= value) ++k;
  return k;
}

// Height of the terrain from low to high: dark olive to pale sand.
Colour TerrainColour(double height, double light) {
  const double t = std::clamp(height / 3.0, 0.0, 1.0);
  const double r = 55 + t * 135, g = 72 + t * 105, b = 50 + t * 85;
  const double shade = std::clamp(light, 0.35, 1.15);
  return {static_cast<uint8_t>(std::min(255.0, r * shade)), static_cast<uint8_t>(std::min(255.0, g * shade)),
          static_cast<uint8_t>(std::min(255.0, b * shade))};
}

double ToPixelX(double x) { return kMargin + (x + 50) * kPixelsPerUnit; }
double ToPixelY(double y) { return kTopY + (50 - y) * kPixelsPerUnit; }

void DrawTopTerrain(Canvas* canvas, const Run& run) {
  for (int py = 0; py < kTopSize; ++py) {
    for (int px = 0; px < kTopSize; ++px) {
      const double x = -50 + (px + 0.5) / kPixelsPerUnit, y = 50 - (py + 0.5) / kPixelsPerUnit;
      const double h = TerrainHeight(run, x, y);
      // Light from the north-west, 45 degrees up.
      const double d = 0.5;
      const double gx = (TerrainHeight(run, std::min(x + d, 50.0), y) - TerrainHeight(run, std::max(x - d, -50.0), y)) / (2 * d);
      const double gy = (TerrainHeight(run, x, std::min(y + d, 50.0)) - TerrainHeight(run, x, std::max(y - d, -50.0))) / (2 * d);
      const double nx = -gx, ny = -gy, nz = 1.0;
      const double light = (nx * -0.5 + ny * 0.5 + nz * 0.7071) / std::sqrt(nx * nx + ny * ny + nz * nz) / 0.7071;
      SetPixel(canvas, kMargin + px, kTopY + py, TerrainColour(h, 0.25 + 0.75 * light));
    }
  }
}

void DrawTopWorld(Canvas* canvas, const Run& run, const std::vector<TreeShape>* shapes) {
  for (const RockLine& rock : run.rocks) {
    const double half = (rock.length - rock.width) / 2 * std::cos(rock.phi);
    const double ax = std::cos(rock.theta) * half, ay = std::sin(rock.theta) * half;
    FillCapsule(canvas, ToPixelX(rock.x - ax), ToPixelY(rock.y - ay), ToPixelX(rock.x + ax), ToPixelY(rock.y + ay),
                rock.width / 2 * kPixelsPerUnit, kRock);
  }
  for (std::size_t t = 0; t < run.trees.size(); ++t) {
    const TreeLine& tree = run.trees[t];
    const double radius = shapes ? (*shapes)[t].canopy_width / 2 : kTypicalCanopyRadius;
    FillDisc(canvas, ToPixelX(tree.x), ToPixelY(tree.y), radius * kPixelsPerUnit, kTree, 0.9);
    FillDisc(canvas, ToPixelX(tree.x), ToPixelY(tree.y), std::max(1.0, tree.trunk_width / 2 * kPixelsPerUnit),
             {70, 45, 25});
  }
}

void DrawPath(Canvas* canvas, const Run& run, std::size_t first, std::size_t end, double (*to_x)(const Run&, std::size_t),
              double (*to_y)(const Run&, std::size_t)) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t s = first; s + 1 < end; ++s)
      DrawLine(canvas, to_x(run, s), to_y(run, s), to_x(run, s + 1), to_y(run, s + 1), pass == 0 ? 4.5 : 2.0,
               pass == 0 ? kOutline : kPath);
  }
}

void DrawMarker(Canvas* canvas, double x, double y, Colour colour, const std::string& label) {
  FillDisc(canvas, x, y, 8, kOutline);
  FillDisc(canvas, x, y, 6, colour);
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

// Horizontal distance flown up to each step, for the side view.
std::vector<double> DistanceAlongPath(const Run& run, std::size_t first, std::size_t end) {
  std::vector<double> along(run.poses.size(), 0.0);
  for (std::size_t s = first + 1; s < end; ++s)
    along[s] = along[s - 1] + std::hypot(run.poses[s].x - run.poses[s - 1].x, run.poses[s].y - run.poses[s - 1].y);
  return along;
}

struct SideFrame {
  double s0, s1, z0, z1;
  int left, right, top, bottom;
  double X(double s) const { return left + (s - s0) / (s1 - s0) * (right - left); }
  double Y(double z) const { return bottom - (z - z0) / (z1 - z0) * (bottom - top); }
};

void DrawSideView(Canvas* canvas, const Run& run, const FanAngles& fan, const Selection& selection, std::size_t first,
                  std::size_t end) {
  const int left = kMargin + 40, right = kWidth - kMargin, top = kSideY + 28, bottom = kSideY + kSideHeight - 20;
  DrawText(canvas, kMargin, kSideY, "side view along the path: distance flown across, height up (returns within " +
                                        std::to_string(static_cast<int>(kSideCorridor)) + " units of the path)",
           kInk, kText);
  FillRect(canvas, left, top, right, bottom, {40, 44, 52});
  if (end <= first) {
    DrawText(canvas, left + 20, top + 20, "no logged steps", kInk, kText);
    return;
  }
  const std::vector<double> along = DistanceAlongPath(run, first, end);
  double zmax = 10;
  for (std::size_t s = first; s < end; ++s) zmax = std::max(zmax, run.poses[s].z + 4);
  SideFrame f{along[first] - 4, std::max(along[end - 1] + 4, along[first] + 30), -1.5, zmax, left, right, top, bottom};
  // Terrain under the path, column by column.
  std::size_t segment = first;
  for (int px = left; px < right; ++px) {
    const double s = f.s0 + (px + 0.5 - left) / (right - left) * (f.s1 - f.s0);
    while (segment + 1 < end && along[segment + 1] < s) ++segment;
    const Pose& a = run.poses[segment];
    const Pose& b = run.poses[std::min(segment + 1, end - 1)];
    const double span = along[std::min(segment + 1, end - 1)] - along[segment];
    const double t = span > 0 ? std::clamp((s - along[segment]) / span, 0.0, 1.0) : 0.0;
    const double x = std::clamp(a.x + (b.x - a.x) * t, -50.0, 50.0), y = std::clamp(a.y + (b.y - a.y) * t, -50.0, 50.0);
    const double h = TerrainHeight(run, x, y);
    for (int py = static_cast<int>(f.Y(h)); py < bottom; ++py) SetPixel(canvas, px, py, kSideGround);
  }
  // The direction of travel at each step (the heading points backward in a backward flight): to
  // the next pose, or the last one seen while hovering or climbing.
  std::vector<std::pair<double, double>> travel(run.poses.size(), {1.0, 0.0});
  for (std::size_t s = first; s < end; ++s) {
    const std::size_t a = s + 1 < end ? s : (s > first ? s - 1 : s);
    const std::size_t b = std::min(a + 1, end - 1);
    const double dx = run.poses[b].x - run.poses[a].x, dy = run.poses[b].y - run.poses[a].y;
    const double length = std::hypot(dx, dy);
    if (length > 1e-9) {
      travel[s] = {dx / length, dy / length};
    } else if (s > first) {
      travel[s] = travel[s - 1];
    } else {
      travel[s] = {std::cos(run.poses[s].heading), std::sin(run.poses[s].heading)};
    }
  }
  ForEachPoint(
      run, fan, selection,
      [&](const ExportPoint& p) {
        const Pose& pose = run.poses[static_cast<std::size_t>(p.time)];
        const auto [hx, hy] = travel[static_cast<std::size_t>(p.time)];
        const double dx = p.x - pose.x, dy = p.y - pose.y;
        if (std::fabs(-hy * dx + hx * dy) > kSideCorridor) return;
        const double px = f.X(along[static_cast<std::size_t>(p.time)] + hx * dx + hy * dy), py = f.Y(p.z);
        if (py < top || py >= bottom || px < left || px >= right) return;
        BlendPixel(canvas, static_cast<int>(px), static_cast<int>(py), ReturnColour(p.category), 0.7);
      },
      [](std::size_t) {});
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t s = first; s + 1 < end; ++s)
      DrawLine(canvas, f.X(along[s]), f.Y(run.poses[s].z), f.X(along[s + 1]), f.Y(run.poses[s + 1].z),
               pass == 0 ? 4.5 : 2.0, pass == 0 ? kOutline : kPath);
  FillDisc(canvas, f.X(along[first]), f.Y(run.poses[first].z), 6, kStart);
  FillDisc(canvas, f.X(along[end - 1]), f.Y(run.poses[end - 1].z), 6, kEnd);
  // Height ticks every 5 units, distance at both ends.
  for (int z = 0; z <= static_cast<int>(zmax); z += 5) {
    DrawLine(canvas, left - 6, f.Y(z), left, f.Y(z), 1, kDimInk);
    DrawText(canvas, kMargin, static_cast<int>(f.Y(z)) - 6, std::to_string(z), kDimInk, kText);
  }
  const std::string flown = Thousands(static_cast<uint64_t>(std::lround(along[end - 1] - along[first]))) + " units flown";
  DrawText(canvas, right - TextWidth(flown, kText), bottom + 4, flown, kDimInk, kText);
}

void Swatch(Canvas* canvas, int* y, Colour colour, const std::string& label, int kind = 0) {
  const int x = kLegendX;
  if (kind == 0) FillRect(canvas, x, *y + 2, x + 14, *y + 14, colour);
  if (kind == 1) FillDisc(canvas, x + 7, *y + 8, 7, colour);
  if (kind == 2) DrawLine(canvas, x, *y + 8, x + 16, *y + 8, 3, colour);
  DrawText(canvas, x + 24, *y + 1, label, kInk, kText);
  *y += 24;
}

}  // namespace

double TerrainHeight(const Run& run, double x, double y) {
  const int i = CellOf(x), j = CellOf(y);
  const double x0 = GridCoordinate(i), x1 = GridCoordinate(i + 1), y0 = GridCoordinate(j), y1 = GridCoordinate(j + 1);
  const double u = std::clamp((x - x0) / (x1 - x0), 0.0, 1.0), v = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
  auto z = [&](int a, int b) { return run.terrain[static_cast<std::size_t>(kGridSize * (i + a) + j + b)].z; };
  if ((i + j) % 2 == 0) {
    // Diagonal (i, j)-(i+1, j+1): above it (v > u) the triangle with (i, j+1), below with (i+1, j).
    if (v >= u) return z(0, 0) + u * (z(1, 1) - z(0, 1)) + v * (z(0, 1) - z(0, 0));
    return z(0, 0) + u * (z(1, 0) - z(0, 0)) + v * (z(1, 1) - z(1, 0));
  }
  // Diagonal (i+1, j)-(i, j+1).
  if (u + v <= 1) return z(0, 0) + u * (z(1, 0) - z(0, 0)) + v * (z(0, 1) - z(0, 0));
  return z(1, 1) + (1 - u) * (z(0, 1) - z(1, 1)) + (1 - v) * (z(1, 0) - z(1, 1));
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
  DrawTopTerrain(&canvas, run);
  DrawTopWorld(&canvas, run, shapes);

  // Returns counted by kind, in the table's order; misses apart.
  std::vector<uint64_t> counts(kObjectKinds.size(), 0);
  uint64_t misses = 0;
  ForEachPoint(
      run, fan, selection,
      [&](const ExportPoint& p) {
        BlendPixel(&canvas, static_cast<int>(ToPixelX(p.x)), static_cast<int>(ToPixelY(p.y)), ReturnColour(p.category),
                   0.8);
        const ObjectKind* kind = FindObjectKind(p.category);
        ++(kind != nullptr ? counts[static_cast<std::size_t>(kind - kObjectKinds.data())] : misses);
      },
      [](std::size_t) {});
  DrawPath(
      &canvas, run, steps.first, steps.end, [](const Run& r, std::size_t s) { return ToPixelX(r.poses[s].x); },
      [](const Run& r, std::size_t s) { return ToPixelY(r.poses[s].y); });
  if (steps.end > steps.first) {
    DrawMarker(&canvas, ToPixelX(run.poses[steps.first].x), ToPixelY(run.poses[steps.first].y), kStart, "start");
    DrawMarker(&canvas, ToPixelX(run.poses[steps.end - 1].x), ToPixelY(run.poses[steps.end - 1].y), kEnd, "end");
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
  for (const LegendLine& line : ReturnLegend(counts, misses, selection.keep_misses))
    Swatch(&canvas, &y, line.colour, line.text);
  y += 12;
  DrawText(&canvas, kLegendX, y, "world", kInk, kText);
  y += 24;
  Swatch(&canvas, &y, kTree, shapes ? "tree canopy" : "tree (canopy typical)", 1);
  Swatch(&canvas, &y, kRock, "rock", 1);
  Swatch(&canvas, &y, kPath, "flight path", 2);
  Swatch(&canvas, &y, kStart, "start", 1);
  Swatch(&canvas, &y, kEnd, "end", 1);
  y += 12;
  DrawText(&canvas, kLegendX, y, "terrain height", kInk, kText);
  y += 24;
  for (int px = 0; px < 200; ++px) {
    const Colour c = TerrainColour(3.0 * px / 199, 1.0);
    FillRect(&canvas, kLegendX + px, y, kLegendX + px + 1, y + 14, c);
  }
  y += 18;
  DrawText(&canvas, kLegendX, y, "0", kDimInk, kText);
  DrawText(&canvas, kLegendX + 200 - TextWidth("3", kText), y, "3", kDimInk, kText);
  y += 36;
  const int bar = static_cast<int>(10 * kPixelsPerUnit);
  FillRect(&canvas, kLegendX, y, kLegendX + bar, y + 4, kInk);
  DrawText(&canvas, kLegendX + bar + 10, y - 5, "10 units", kInk, kText);

  DrawSideView(&canvas, run, fan, selection, steps.first, steps.end);
  return canvas;
}
