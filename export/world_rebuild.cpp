#include "export/world_rebuild.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "export/export_constants.h"
#include "export/input_error.h"

// The world's generator, rebuilt here without collision geoms: the same draws of rand in the same
// order, so the same heights, trees and rocks.
namespace {

constexpr int kLast = kGridSize - 1;
constexpr double kMaxHeight = 3.0;

struct Grid {
  double x[kGridSize], y[kGridSize];
  double z[kGridSize][kGridSize];
};

double GaussianRandom(double sigma, double mean) {
  const double u1 = (std::rand() % 10000) / 10000.0;
  const double u2 = (std::rand() % 10000) / 10000.0;
  return std::cos(kPi * u2) * std::sqrt(-2 * std::log(u1)) * sigma + mean;
}

void ClampHeight(double& h) {
  if (h > kMaxHeight) {
    h = kMaxHeight;
  } else if (h < 0 || std::isnan(h)) {
    h = 0;
  }
}

bool InGrid(int k) { return k >= 0 && k < kGridSize; }

void SetMidpoint(Grid* g, int i, int j, int e1i, int e1j, int e2i, int e2j, int ci, int cj, int ni, int nj,
                 double sigma) {
  const double sum = g->z[e1i][e1j] + g->z[e2i][e2j] + g->z[ci][cj];
  g->z[i][j] = InGrid(ni) && InGrid(nj) && g->z[ni][nj] != 0.0 ? (sum + g->z[ni][nj]) / 4 : sum / 3;
  g->z[i][j] += GaussianRandom(sigma, 0);
  ClampHeight(g->z[i][j]);
}

void SubdivideSquare(Grid* g, int i0, int i1, int j0, int j1) {
  if (!InGrid(i0) || !InGrid(i1) || !InGrid(j0) || !InGrid(j1) || i1 - i0 == 1) return;
  const int mi = (i0 + i1) / 2, mj = (j0 + j1) / 2, h = (i1 - i0) / 2;
  g->z[mi][mj] = (g->z[i0][j0] + g->z[i0][j1] + g->z[i1][j0] + g->z[i1][j1]) / 4;
  g->z[mi][mj] += GaussianRandom(std::sqrt(std::pow(1.5 * (g->x[mi] - g->x[i0]), 0.75)), 0);
  ClampHeight(g->z[mi][mj]);
  const double sigma = std::sqrt(std::pow(1.1 * (g->y[j1] - g->y[j0]) / 2, 0.75));
  SetMidpoint(g, i0, mj, i0, j0, i0, j1, mi, mj, i0 - h, mj, sigma);
  SetMidpoint(g, i1, mj, i1, j0, i1, j1, mi, mj, i1 + h, mj, sigma);
  SetMidpoint(g, mi, j0, i0, j0, i1, j0, mi, mj, mi, j0 - h, sigma);
  SetMidpoint(g, mi, j1, i0, j1, i1, j1, mi, mj, mi, j1 + h, sigma);
  SubdivideSquare(g, i0, mi, j0, mj);
  SubdivideSquare(g, mi, i1, j0, mj);
  SubdivideSquare(g, i0, mi, mj, j1);
  SubdivideSquare(g, mi, i1, mj, j1);
}

double Uniform() { return (std::rand() % 1000) / 1000.0; }

void DrawFreeVertex(bool occupied[kGridSize][kGridSize], int* a, int* b) {
  do {
    *a = std::rand() % kGridSize;
    *b = std::rand() % kGridSize;
  } while (occupied[*a][*b]);
  occupied[*a][*b] = true;
}

// The files print six decimals: a value agrees when it rounds to the printed one.
bool Agrees(double rebuilt, double printed) { return std::fabs(rebuilt - printed) <= 5.000001e-7; }

[[noreturn]] void Disagree(const std::string& file, std::size_t line, const std::string& field, double rebuilt,
                           double printed, const RunInfo& info) {
  const std::string seed = info.seed ? "seed " + std::to_string(*info.seed) : "no seed";
  throw ExportError("world.ply: the world rebuilt from " + seed + " disagrees with " + file + " line " +
                    std::to_string(line) + ", " + field + ": " + std::to_string(rebuilt) + " rebuilt, " +
                    std::to_string(printed) + " in the file; the run's world files do not come from zorvik's " +
                    "generator with this run's settings (world.ply needs the canopy sizes that only it knows)");
}

void Check(const std::string& file, std::size_t line, const std::string& field, double rebuilt, double printed,
           const RunInfo& info) {
  if (!Agrees(rebuilt, printed)) Disagree(file, line, field, rebuilt, printed, info);
}

}  // namespace

std::vector<TreeShape> RebuildTreeShapes(const Run& run) {
  if (run.info.seed) std::srand(*run.info.seed);
  Grid g{};
  for (int k = 0; k < kGridSize; ++k) g.x[k] = g.y[k] = static_cast<double>(100 * k / 32 - 50);
  const int corners[4][2] = {{0, 0}, {0, kLast}, {kLast, 0}, {kLast, kLast}};
  for (const auto& c : corners) {
    g.z[c[0]][c[1]] = GaussianRandom(0.75, 1.5);
    ClampHeight(g.z[c[0]][c[1]]);
  }
  SubdivideSquare(&g, 0, kLast, 0, kLast);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j)
      Check("terrain.txt", static_cast<std::size_t>(kGridSize * i + j + 1), "height", g.z[i][j],
            run.terrain[kGridSize * i + j].z, run.info);

  bool occupied[kGridSize][kGridSize] = {};
  std::vector<TreeShape> shapes;
  const int32_t trees = static_cast<int32_t>(run.trees.size());
  for (int32_t t = 0; t < trees; ++t) {
    int a = 0, b = 0;
    DrawFreeVertex(occupied, &a, &b);
    const double trunkwidth = Uniform() * 0.35 + 0.15;
    TreeShape shape{};
    shape.trunkheight = Uniform() * 2 + 2;
    shape.canopywidth = Uniform() * 1.75 + 0.25;
    if (shape.trunkheight / 2 > shape.canopywidth) shape.canopywidth = shape.trunkheight / 2;
    shape.canopyheight = Uniform() * 2.75 + 0.25;
    if (shape.canopywidth + 0.1 > shape.canopyheight) shape.canopyheight = shape.canopywidth + 0.1;
    const TreeLine& line = run.trees[t];
    const std::size_t n = static_cast<std::size_t>(t) + 1;
    Check("trees.txt", n, "x", g.x[a], line.x, run.info);
    Check("trees.txt", n, "y", g.y[b], line.y, run.info);
    Check("trees.txt", n, "z", g.z[a][b], line.z, run.info);
    Check("trees.txt", n, "trunk diameter", trunkwidth, line.trunkwidth, run.info);
    // Geoms are numbered in creation order: terrain 1, then trunk and canopy of each tree.
    Check("trees.txt", n, "trunk identifier", 2 + 2 * t, line.id, run.info);
    shapes.push_back(shape);
  }
  const int32_t rocks = static_cast<int32_t>(run.rocks.size());
  for (int32_t r = 0; r < rocks; ++r) {
    int a = 0, b = 0;
    DrawFreeVertex(occupied, &a, &b);
    const double width = Uniform() * 2 + 1;
    double length = Uniform() * 3 + 1;
    if (width + 0.1 > length) length = width + 0.1;
    const double theta = Uniform() * kPi;
    const double phi = Uniform() * kPi / 10;
    const RockLine& line = run.rocks[r];
    const std::size_t n = static_cast<std::size_t>(r) + 1;
    Check("rocks.txt", n, "x", g.x[a], line.x, run.info);
    Check("rocks.txt", n, "y", g.y[b], line.y, run.info);
    Check("rocks.txt", n, "z", g.z[a][b], line.z, run.info);
    Check("rocks.txt", n, "diameter", width, line.width, run.info);
    Check("rocks.txt", n, "length", length, line.length, run.info);
    Check("rocks.txt", n, "theta", theta, line.theta, run.info);
    Check("rocks.txt", n, "phi", phi, line.phi, run.info);
    Check("rocks.txt", n, "rock identifier", 2 + 2 * trees + r, line.id, run.info);
  }
  return shapes;
}
