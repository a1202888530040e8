// flight.png as users get it: real flights of the real zorvik exported by zorvik-export, the
// picture read back with stb_image. A flight that leaves the terrain is drawn whole at a true
// scale, its side view has ground only where the terrain is, and poses with huge coordinates are
// drawn in bounded time. Below them, the canvas and the views' arithmetic at their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "export/canvas.h"
#include "export/picture.h"
#include "export/picture_frame.h"
#include "export/progress.h"
#include "export/run_info.h"
#include "export/run_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// The picture's layout and colours, as its legend and the README show them.
constexpr int kPictureWidth = 1100, kPictureHeight = 1160;
constexpr int kTopLeft = 20, kTopTop = 56, kTopSize = 800;  // the top view's square
constexpr int kLegendX = 844;
constexpr int kSideTop = 880;  // everything below this row belongs to the side view
constexpr int kScaleBarMaxPixels = 80;
constexpr Colour kStart{0, 220, 255};
constexpr Colour kEnd{255, 40, 200};
constexpr Colour kPath{255, 255, 255};
constexpr Colour kInk{235, 235, 235};
constexpr Colour kSidePanel{40, 44, 52};
constexpr Colour kSideGround{92, 88, 74};

// Every child runs under a time limit, so a fault fails the test instead of hanging it.
const char* kTimeout = "/usr/bin/timeout";
const char* kSeconds = "300";
// Climb clear of the trees, then fly backward (towards -x) for good: 50 steps over the terrain,
// about 140 beyond its edge.
const char* kOffTerrainKeys = "0:c,8:/";
constexpr int kOffTerrainFrames = 200;
constexpr double kTerrainHalf = 50.0;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Is(int x, int y, Colour c) const {
    const unsigned char* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return p[0] == c.r && p[1] == c.g && p[2] == c.b;
  }
};

Picture ReadPicture(const fs::path& png) {
  Picture picture;
  int channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data(
      stbi_load(png.c_str(), &picture.width, &picture.height, &channels, 3), stbi_image_free);
  if (data) picture.rgb.assign(data.get(), data.get() + static_cast<std::size_t>(picture.width) * picture.height * 3);
  return picture;
}

struct Box {
  int left, top, right, bottom;  // [left, right) x [top, bottom)
};
constexpr Box kTopView{kTopLeft, kTopTop, kTopLeft + kTopSize, kTopTop + kTopSize};

struct Found {
  int count = 0;
  double x = 0, y = 0;  // the centre of the pixels found
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// The pixels of exactly `colour` in `box` whose x is at most `max_x`.
Found FindColour(const Picture& picture, Colour colour, Box box, int max_x = 1 << 30) {
  Found found;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < std::min(box.right, max_x + 1); ++x) {
      if (!picture.Is(x, y, colour)) continue;
      ++found.count, found.x += x, found.y += y;
      found.left = std::min(found.left, x), found.right = std::max(found.right, x);
      found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
    }
  }
  if (found.count > 0) found.x /= found.count, found.y /= found.count;
  return found;
}

// A marker in the top view: its disc, left of its label (which has the marker's colour too).
Found FindMarker(const Picture& picture, Colour colour) {
  const Found all = FindColour(picture, colour, kTopView);
  if (all.count == 0) return all;
  return FindColour(picture, colour, kTopView, all.left + 12);
}

struct Pose {
  double x, y, z;
};

std::vector<Pose> ReadPoses(const fs::path& movements) {
  std::vector<Pose> poses;
  std::ifstream in(movements);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    double time, forward, left, up, turn;
    Pose p;
    fields >> time >> forward >> left >> up >> turn >> p.x >> p.y >> p.z;
    poses.push_back(p);
  }
  return poses;
}

ChildResult RunLimited(std::vector<std::string> args) {
  args.insert(args.begin(), {kTimeout, kSeconds});
  return RunChild(args, {"DISPLAY"});
}

// A flight that leaves the terrain, flown once for every test that needs it.
const fs::path& OffTerrainRun() {
  static TemporaryDirectory folder;
  static bool flown = false;
  if (!flown) {
    fs::create_directory(folder.path() / "data");
    ScopedWorkingDirectory in(folder.path());
    const ChildResult flight = RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", std::to_string(kOffTerrainFrames),
                                           "-keys", kOffTerrainKeys});
    EXPECT_EQ(flight.exit_code, 0) << flight.output.substr(0, 2000);
    flown = true;
  }
  return folder.path();
}

// Exports `run`'s picture into `out` and reads it back; an empty picture when the export failed.
Picture ExportPicture(const fs::path& run, const fs::path& out, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {ZORVIK_EXPORT, "--only", "picture"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {run.string(), out.string()});
  const ChildResult exported = RunLimited(args);
  EXPECT_EQ(exported.exit_code, 0) << exported.output.substr(0, 2000);
  return ReadPicture(out / "flight.png");
}

// The waypoints' yellow rings in the top view.
Found WaypointRings(const Picture& picture) { return FindColour(picture, {255, 225, 40}, kTopView); }

// Whether `units` is 1, 2 or 5 times a power of ten, within `tolerance` (relative).
bool IsRound(double units, double tolerance) {
  const double power = std::pow(10.0, std::floor(std::log10(units)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (std::fabs(units - m * power) <= tolerance * m * power) return true;
  return false;
}

TEST(FlightPictureTest, AFlightOffTheTerrainIsDrawnWholeAtATrueScale) {
  const std::vector<Pose> poses = ReadPoses(OffTerrainRun() / "data" / "movements.txt");
  ASSERT_EQ(poses.size(), static_cast<std::size_t>(kOffTerrainFrames));
  ASSERT_LT(poses.back().x, -3 * kTerrainHalf) << "the flight should end far off the terrain";
  TemporaryDirectory out;
  // With the misses: every ray's end, 16 units round each pose, must be in the view too.
  const Picture picture = ExportPicture(OffTerrainRun(), out.path() / "export", {"--keep-misses"});
  ASSERT_EQ(picture.width, kPictureWidth);
  ASSERT_EQ(picture.height, kPictureHeight);

  // Both ends of the path are drawn inside the top view.
  const Found start = FindMarker(picture, kStart), end = FindMarker(picture, kEnd);
  ASSERT_GT(start.count, 20) << "no start marker in the top view";
  ASSERT_GT(end.count, 20) << "no end marker in the top view: the path's last point is not drawn";
  // x to the right, y up, at one scale in both directions.
  const double dx = poses.back().x - poses.front().x, dy = poses.back().y - poses.front().y;
  const double pixels_per_unit = std::hypot(end.x - start.x, end.y - start.y) / std::hypot(dx, dy);
  EXPECT_NEAR(end.x - start.x, dx * pixels_per_unit, 1.5);
  EXPECT_NEAR(end.y - start.y, -dy * pixels_per_unit, 1.5);
  // The rays' ends beyond the last pose fit between it and the view's edge.
  EXPECT_GE(end.x - kTopView.left, 16 * pixels_per_unit - 1);

  // The scale bar (the legend's one long bar of ink) says a round number of units at that scale.
  int bar = 0;
  for (int y = kTopTop; y < kSideTop; ++y) {
    int run = 0;
    while (kLegendX + run < picture.width && picture.Is(kLegendX + run, y, kInk)) ++run;
    bar = std::max(bar, run);
  }
  ASSERT_GT(bar, 20) << "no scale bar";
  EXPECT_LE(bar, kScaleBarMaxPixels);
  EXPECT_TRUE(IsRound(bar / pixels_per_unit, 0.03)) << bar << " pixels at " << pixels_per_unit << " pixels a unit";
}

TEST(FlightPictureTest, TheSideViewHasGroundOnlyUnderThePathOverTheTerrain) {
  const std::vector<Pose> poses = ReadPoses(OffTerrainRun() / "data" / "movements.txt");
  ASSERT_EQ(poses.size(), static_cast<std::size_t>(kOffTerrainFrames));
  TemporaryDirectory out;
  const Picture picture = ExportPicture(OffTerrainRun(), out.path() / "export");
  ASSERT_EQ(picture.height, kPictureHeight);

  // Distance flown to each pose, and to where the path leaves the terrain.
  std::vector<double> along(poses.size(), 0.0);
  double leaves = -1;
  for (std::size_t s = 1; s < poses.size(); ++s) {
    along[s] = along[s - 1] + std::hypot(poses[s].x - poses[s - 1].x, poses[s].y - poses[s - 1].y);
    if (leaves < 0 && poses[s].x < -kTerrainHalf) {
      const double t = (-kTerrainHalf - poses[s - 1].x) / (poses[s].x - poses[s - 1].x);
      leaves = along[s - 1] + t * (along[s] - along[s - 1]);
    }
  }
  ASSERT_GT(leaves, 0);
  // The side view spans from 4 units before the start to 4 beyond the end, across its panel.
  const Found panel = FindColour(picture, kSidePanel, {0, kSideTop, picture.width, picture.height});
  ASSERT_GT(panel.count, 1000) << "no side view panel";
  const double s0 = -4, s1 = along.back() + 4;
  const double edge = panel.left + (leaves - s0) / (s1 - s0) * (panel.right + 1 - panel.left);

  const Found ground = FindColour(picture, kSideGround, {0, kSideTop, picture.width, picture.height});
  ASSERT_GT(ground.count, 100) << "no ground under the part of the path over the terrain";
  EXPECT_NEAR(ground.left, panel.left, 1);
  EXPECT_LE(ground.right, edge + 1) << "ground drawn beside the terrain";
  EXPECT_GE(ground.right, edge - 3) << "ground missing under the end of the terrain";
}

// A run whose pose 30 has a huge coordinate: the picture is drawn (in bounded time: the test's
// time limit) with the path reaching it.
enum class Reach {
  kSideViewTop,  // a height: the side view's path reaches up to the top of its frame
  kTopViewEdge,  // x or y: the top view's path reaches across it
};

struct HugeCoordinate {
  const char* name;
  int field;  // 5 x, 6 y, 7 z (from 0, as in a movement line)
  double value;
  Reach reach;
};

void PrintTo(const HugeCoordinate& c, std::ostream* out) { *out << c.name; }

class FlightPictureHugeTest : public ::testing::TestWithParam<HugeCoordinate> {};

// The exporter refuses a pose no flight can reach, so the picture of one is drawn from a run read
// whole and then changed: the picture must stay bounded in time and true for whatever it is given.
Picture DrawPictureWithPose30(const fs::path& run_dir, int field, double value) {
  const FanAngles fan = MakeFanAngles(ReadRunInfo(run_dir).scanner);
  Progress quiet;
  ::Run run = ReadRun(run_dir, fan, &quiet);
  ::Pose& pose = run.poses.at(30);
  (field == 5 ? pose.x : field == 6 ? pose.y : pose.z) = value;
  const Canvas canvas = DrawFlightPicture(run, fan, Selection{}, nullptr);
  Picture picture;
  picture.width = canvas.width;
  picture.height = canvas.height;
  picture.rgb.assign(canvas.rgb.begin(), canvas.rgb.end());
  return picture;
}

TEST_P(FlightPictureHugeTest, IsDrawnWithThePathReachingIt) {
  const HugeCoordinate& c = GetParam();
  const Picture picture = DrawPictureWithPose30(OffTerrainRun(), c.field, c.value);
  ASSERT_EQ(picture.width, kPictureWidth);
  EXPECT_GT(FindMarker(picture, kEnd).count, 20) << "the path's end is not drawn";
  if (c.reach == Reach::kSideViewTop) {
    const Found panel = FindColour(picture, kSidePanel, {0, kSideTop, picture.width, picture.height});
    const Found high = FindColour(picture, kPath, {panel.left, panel.top, panel.right + 1, panel.top + 8});
    EXPECT_GT(high.count, 0) << "the side view's path does not reach the huge height";
  } else {
    // The pose far out pulls the path to the edge of the top view.
    const Found path = FindColour(picture, kPath, kTopView);
    ASSERT_GT(path.count, 0);
    const int reach = std::max({path.right - kTopView.left, kTopView.right - 1 - path.left,
                                path.bottom - kTopView.top, kTopView.bottom - 1 - path.top});
    EXPECT_GT(reach, kTopSize * 9 / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Coordinates, FlightPictureHugeTest,
    ::testing::Values(HugeCoordinate{"Height1e8", 7, 1e8, Reach::kSideViewTop},
                      HugeCoordinate{"Height1e9", 7, 1e9, Reach::kSideViewTop},
                      HugeCoordinate{"HeightBeyondInt32", 7, 4294967296.0, Reach::kSideViewTop},
                      HugeCoordinate{"Height1e300", 7, 1e300, Reach::kSideViewTop},
                      HugeCoordinate{"HeightLargestDouble", 7, std::numeric_limits<double>::max(), Reach::kSideViewTop},
                      HugeCoordinate{"X1e8", 5, 1e8, Reach::kTopViewEdge},
                      HugeCoordinate{"YMinus1e9", 6, -1e9, Reach::kTopViewEdge},
                      HugeCoordinate{"XLowestDouble", 5, std::numeric_limits<double>::lowest(), Reach::kTopViewEdge}),
    [](const ::testing::TestParamInfo<HugeCoordinate>& param) { return std::string(param.param.name); });

// A path flight's picture rings each waypoint, from run.json's "path" or "survey"; a flight by
// keys has none.
TEST(FlightPictureTest, WaypointsOfAPathOrSurveyAreMarkedAndAKeyFlightHasNone) {
  EXPECT_EQ(WaypointRings(ExportPicture(OffTerrainRun(), TemporaryDirectory().path() / "keys")).count, 0);
  struct Case {
    const char* name;
    std::vector<std::string> route;
    int rings;
  };
  const Case cases[] = {{"path", {"-path", "p.txt"}, 2}, {"survey", {"-survey", "-20,-20,20,20,8,20"}, 6}};
  for (const Case& c : cases) {
    TemporaryDirectory folder;
    fs::create_directory(folder.path() / "data");
    std::ofstream(folder.path() / "p.txt") << "6 0 5\n10 6 6\n";
    std::vector<std::string> args = {ZORVIK_PROGRAM, "-nographics", "-frames", "400"};
    args.insert(args.end(), c.route.begin(), c.route.end());
    {
      ScopedWorkingDirectory in(folder.path());
      const ChildResult flight = RunLimited(args);
      ASSERT_EQ(flight.exit_code, 0) << c.name << ": " << flight.output.substr(0, 2000);
    }
    const Picture picture = ExportPicture(folder.path(), folder.path() / "export");
    const Found rings = WaypointRings(picture);
    // Each ring is a small yellow annulus, its edge blended; the path and the end marker may cover
    // part of one, never all of it.
    EXPECT_GE(rings.count, 3 * c.rings) << c.name;
    EXPECT_LE(rings.count, 60 * c.rings) << c.name;
  }
}

// --- The canvas and the views' arithmetic -----------------------------------------------------

// A line whose ends lie far off the canvas, or are not numbers: the pixels it crosses on the
// canvas, found without walking its length.
TEST(CanvasTest, LinesWithEndsFarOffTheCanvasDrawOnlyWhatIsOnIt) {
  constexpr double kHuge[] = {1e6, 1e12, 1e300, std::numeric_limits<double>::max()};
  for (const double far : kHuge) {
    Canvas canvas = MakeCanvas(40, 30, {0, 0, 0});
    DrawLine(&canvas, -far, 10.5, far, 10.5, 1.0, {255, 255, 255});
    int lit = 0, lit_row = 0;
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const bool on = canvas.rgb[(static_cast<std::size_t>(y) * canvas.width + x) * 3] > 0;
        lit += on;
        lit_row += on && y == 10;
      }
    // The whole row 10 is covered; the rows beside it at most faintly.
    if (far < 1e300) {
      EXPECT_EQ(lit_row, canvas.width) << far;
      EXPECT_LE(lit, 3 * canvas.width) << far;
    }
  }
  Canvas canvas = MakeCanvas(40, 30, {0, 0, 0});
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  DrawLine(&canvas, nan, 1, 5, 5, 2, {255, 255, 255});
  DrawLine(&canvas, 0, 0, inf, 5, 2, {255, 255, 255});
  FillDisc(&canvas, 10, 10, inf, {255, 255, 255});
  BlendPoint(&canvas, nan, 3, {255, 255, 255}, 1.0);
  BlendPoint(&canvas, 1e300, 3, {255, 255, 255}, 1.0);
  EXPECT_EQ(std::count(canvas.rgb.begin(), canvas.rgb.end(), 0), static_cast<long>(canvas.rgb.size()));
}

TEST(PictureFrameTest, AFlightOverTheTerrainKeepsTheTerrainAtEightPixelsAUnit) {
  const Extent terrain{-50, 50, -50, 50};
  const TopFrame inside = FitTopFrame(terrain, {-49, 50, -50, 12}, 0.03, 20, 56, 800);
  EXPECT_EQ(inside.x_min, -50);
  EXPECT_EQ(inside.y_max, 50);
  EXPECT_EQ(inside.pixels_per_unit, 8);
  // Beyond it: a square around all, the terrain still inside.
  const TopFrame out = FitTopFrame(terrain, {-200, 0, -10, 10}, 0.03, 20, 56, 800);
  EXPECT_LT(out.X(-200), out.X(-50));
  EXPECT_GT(out.X(-200), 20);
  EXPECT_LT(out.X(50), 820);
  EXPECT_NEAR(out.pixels_per_unit, 800 / (250 * 1.06), 1e-9);
  // The largest doubles: placed in the view, not overflowed into infinities or NaN.
  const double max = std::numeric_limits<double>::max();
  const TopFrame huge = FitTopFrame(terrain, {-max, max, -max, max}, 0.03, 20, 56, 800);
  for (const double v : {-max, 0.0, max}) {
    EXPECT_GT(huge.X(v), 20) << v;
    EXPECT_LT(huge.X(v), 820) << v;
    EXPECT_GT(huge.Y(v), 56) << v;
    EXPECT_LT(huge.Y(v), 856) << v;
  }
  EXPECT_NEAR(huge.X(0), 420, 1e-6);
  EXPECT_LT(huge.X(-max), huge.X(max));
  EXPECT_GT(huge.Y(-max), huge.Y(max));
}

TEST(PictureFrameTest, RoundStepsAndNumbers) {
  struct Case {
    double limit, at_most, at_least;
  };
  const double max = std::numeric_limits<double>::max();
  for (const Case& c : {Case{10, 10, 10}, Case{7.99, 5, 10}, Case{19.99, 10, 20}, Case{0.3, 0.2, 0.5},
                        Case{1000, 1000, 1000}, Case{1e7 + 0.55, 1e7, 2e7}, Case{4.9e-5, 2e-5, 5e-5},
                        Case{1e300, 1e300, 1e300}, Case{0, 0, 0}, Case{-3, 0, 0},
                        Case{std::numeric_limits<double>::infinity(), 0, 0}}) {
    EXPECT_DOUBLE_EQ(RoundStepAtMost(c.limit), c.at_most) << c.limit;
    EXPECT_DOUBLE_EQ(RoundStepAtLeast(c.limit), c.at_least) << c.limit;
  }
  EXPECT_GT(RoundStepAtMost(max), 0);
  EXPECT_EQ(RoundStepAtLeast(max), 0);  // no round step is as large
  EXPECT_EQ(LongNumber(10), "10");
  EXPECT_EQ(LongNumber(1234567.4), "1,234,567");
  EXPECT_EQ(LongNumber(-1234), "-1,234");
  EXPECT_EQ(LongNumber(1e20), "1e20");
  EXPECT_EQ(ShortNumber(-15), "-15");
  EXPECT_EQ(ShortNumber(45000), "45000");
  EXPECT_EQ(ShortNumber(2e8), "2e8");
  EXPECT_EQ(ShortNumber(1.5e9), "1.5e9");
  EXPECT_EQ(ShortNumber(-2.5e-7), "0");
}

}  // namespace
