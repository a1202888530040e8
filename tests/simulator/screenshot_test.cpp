// What a user sees after a short flight, read back from the window's own screenshot.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int i) const { return &rgb[3 * static_cast<size_t>(i)]; }
};

Image ReadPng(const fs::path& file) {
  Image image;
  int channels = 0;
  unsigned char* pixels = stbi_load(file.c_str(), &image.width, &image.height, &channels, 3);
  if (pixels == nullptr) return image;
  image.rgb.assign(pixels, pixels + 3 * image.width * image.height);
  stbi_image_free(pixels);
  return image;
}

// Canopies are pure green, lit; a hit canopy (green 0.75) never reaches full green, an unhit
// one (green 2.0) saturates wherever it faces the light.
struct GreenPatch {
  int size = 0;
  int max_green = 0;
};

std::vector<GreenPatch> GreenPatches(const Image& image) {
  auto green = [&](int i) {
    const unsigned char* p = image.At(i);
    return p[1] > 60 && p[0] < 50 && p[2] < 50;
  };
  const int count = image.width * image.height;
  std::vector<bool> seen(count, false);
  std::vector<GreenPatch> patches;
  for (int start = 0; start < count; ++start) {
    if (seen[start] || !green(start)) continue;
    GreenPatch patch;
    std::vector<int> todo = {start};
    seen[start] = true;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      ++patch.size;
      patch.max_green = std::max<int>(patch.max_green, image.At(i)[1]);
      const int x = i % image.width, y = i / image.width;
      const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < image.width ? i + 1 : -1, y > 0 ? i - image.width : -1,
                           y + 1 < image.height ? i + image.width : -1};
      for (int n : next)
        if (n >= 0 && !seen[n] && green(n)) {
          seen[n] = true;
          todo.push_back(n);
        }
    }
    patches.push_back(patch);
  }
  return patches;
}

TEST(ScreenshotTest, ShortFlightShowsTerrainTreesRocksHelicopterAndMarkers) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display (scripts/test.sh provides one)";
  TemporaryDirectory dir;
  fs::create_directory(dir.path() / "data");
  const fs::path shot = dir.path() / "flight.png";
  // Forward low over the ground until a tree refuses the move: its canopy is hit, close ahead.
  ChildResult result;
  {
    ScopedWorkingDirectory cwd(dir.path());
    // Mesa's driver keeps memory it never frees; this test is about the picture.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    result = RunChild({ZORVIK_PROGRAM, "-frames", "30", "-keys", "0:.,3:v,6:.,20:m", "-screenshot", shot.string()});
    unsetenv("ASAN_OPTIONS");
  }
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
  const Image image = ReadPng(shot);
  ASSERT_EQ(image.width, 352);
  ASSERT_EQ(image.height, 288);

  int bright = 0, dark = 0;
  for (const GreenPatch& patch : GreenPatches(image)) {
    if (patch.size < 40) continue;
    if (patch.max_green >= 250) ++bright;
    if (patch.max_green <= 235 && patch.size >= 400) ++dark;
  }
  EXPECT_GT(bright, 2) << "unhit canopies in bright green";
  EXPECT_GE(dark, 1) << "the hit canopy ahead in dark green";

  int white = 0, red = 0, blue = 0, grey = 0, terrain = 0;
  const int count = image.width * image.height;
  for (int i = 0; i < count; ++i) {
    const unsigned char* p = image.At(i);
    const int r = p[0], g = p[1], b = p[2];
    const bool below = i >= count / 2;  // under the horizon: no sky, no clouds
    if (below && r > 220 && g > 220 && b > 220) ++white;
    if (r > 150 && g < 60 && b < 60) ++red;
    if (b > 150 && r < 60 && g < 60) ++blue;
    if (below && std::abs(r - g) < 10 && std::abs(g - b) < 10 && r > 80 && r < 180) ++grey;
    if (below && r > 120 && r > g && g > b + 30) ++terrain;
  }
  EXPECT_GT(white, 500) << "laser markers";
  EXPECT_GT(red, 100) << "helicopter body";
  EXPECT_GT(blue, 100) << "helicopter tail";
  EXPECT_GT(grey, 200) << "rocks";
  EXPECT_GT(terrain, count / 4) << "terrain";
}

}  // namespace
