// Time to draw one frame of the simulator's size: 100 trunks, 100 canopies and 150 rocks as
// capsules, 2048 terrain triangles, the helicopter, and 2592 small marker spheres, with
// textures and shadows on, in a real window (under Xvfb: Mesa's software renderer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "loop_state.h"
#include "renderer.h"
#include "texture_files.h"
#include "window.h"

namespace {

struct Scene {
  std::vector<double> capsules;  // x, y, z, length, radius
  std::vector<double> vertices;  // 33 x 33 grid, x y z
  std::vector<int> triangles;    // 2048 x 3
  std::vector<double> markers;   // 2592 x 3
};

Scene MakeScene() {
  Scene s;
  std::srand(1);
  const auto random = [] { return std::rand() / static_cast<double>(RAND_MAX); };
  for (int i = 0; i < 350; ++i) {
    s.capsules.insert(s.capsules.end(), {random() * 100 - 50, random() * 100 - 50, random() * 3 + 0.5,
                                         0.5 + random(), 0.1 + 0.3 * random()});
  }
  for (int i = 0; i < 33; ++i) {
    for (int j = 0; j < 33; ++j) {
      s.vertices.insert(s.vertices.end(), {i * 100.0 / 32 - 50, j * 100.0 / 32 - 50, 1.5 + std::sin(i * 0.4) * std::cos(j * 0.3)});
    }
  }
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < 32; ++j) {
      const int v = i * 33 + j;
      s.triangles.insert(s.triangles.end(), {v, v + 34, v + 1, v, v + 33, v + 34});
    }
  }
  for (int i = 0; i < 2592; ++i) {
    s.markers.insert(s.markers.end(), {random() * 30 - 15, random() * 30 - 15, random() * 3});
  }
  return s;
}

void DrawScene(const Scene& s) {
  const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const double origin[3] = {0, 0, 0};
  for (size_t i = 0; i < s.markers.size(); i += 3) dsDrawSphereD(&s.markers[i], R, 0.05f);
  for (size_t i = 0; i < s.capsules.size(); i += 5) {
    dsSetColor(i % 2 ? 1.0f : 0.0f, 2.0f, 0.2f);
    dsDrawCappedCylinderD(&s.capsules[i], R, static_cast<float>(s.capsules[i + 3]), static_cast<float>(s.capsules[i + 4]));
  }
  dsSetColor(0.8f, 0.7f, 0.5f);
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    dsDrawTriangleD(origin, R, &s.vertices[3 * s.triangles[t]], &s.vertices[3 * s.triangles[t + 1]],
                    &s.vertices[3 * s.triangles[t + 2]], 1);
  }
  const double heli[3] = {0, 0, 4.5};
  dsSetColor(1, 0, 0);
  dsDrawCappedCylinderD(heli, R, 0.25f, 0.15f);
  dsDrawCylinderD(heli, R, 0.02f, 0.3f);
}

void BM_SimulatorFrame(benchmark::State& state) {
  using namespace drawstuff;
  SceneTextures textures;
  std::string error;
  if (!LoadSceneTextures(&textures, &error, DRAWSTUFF_BENCH_TEXTURES) ||
      !OpenWindow(&error, 352, 288, "drawstuff_bench")) {
    state.SkipWithError(error.c_str());
    return;
  }
  StartRenderer(textures);
  const Scene scene = MakeScene();
  g_loop.view.xyz[0] = -1.0f;
  g_loop.view.xyz[1] = 0.0f;
  g_loop.view.xyz[2] = 4.75f;
  g_loop.view.hpr[1] = -17.0f;
  RgbImage frame;
  for (auto _ : state) {
    BeginScene(g_loop.view, 352, 288, true, state.range(0) != 0);
    dsSetColor(1, 1, 1);
    g_loop.drawing = true;
    DrawScene(scene);
    g_loop.drawing = false;
    FinishScene();
    // Reading a pixel back waits until the frame is really drawn.
    ReadFrame(&frame, 1, 1);
    ShowFrame();
    PollWindow();
  }
  StopRenderer();
  CloseWindow();
}
// Argument: shadows on (1) or off (0).
BENCHMARK(BM_SimulatorFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
