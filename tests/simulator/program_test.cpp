// The zorvik program as users run it: scripted flights without a window, real files on disk.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/world_fixture.h"
#include "world/trees_and_rocks.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// Backward low over the ground between trees and rocks, with turns: nearly every step is logged.
const char* kFlight = "0:/,3:v,5:/,15:,,20:/,40:m,45:/";
// scripts/run.sh's flight of 120 steps: the same, then climbing away and turning.
const char* kRunShFlight = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:.";

std::vector<std::vector<double>> ReadTable(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// A working directory with a `data` directory, where zorvik runs.
struct RunDirectory {
  RunDirectory() { fs::create_directory(dir.path() / "data"); }
  ChildResult Run(std::vector<std::string> args, const std::vector<std::string>& unset_env = {},
                  const std::function<void(const std::string&, int)>& on_line = nullptr) {
    args.insert(args.begin(), ZORVIK_PROGRAM);
    ScopedWorkingDirectory cwd(dir.path());
    return RunChild(args, unset_env, on_line);
  }
  TemporaryDirectory dir;
};

TEST(ProgramTest, SameScriptGivesByteIdenticalWorldFilesLogsAndConsole) {
  RunDirectory first, second;
  const std::vector<std::string> args = {"-nographics", "-frames", "60", "-keys", kFlight};
  const ChildResult a = first.Run(args, {"DISPLAY"});
  const ChildResult b = second.Run(args, {"DISPLAY"});
  ASSERT_TRUE(a.exited);
  EXPECT_EQ(a.exit_code, 0) << a.output.substr(0, 2000);
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(a.output.rfind("creating 3DWorld\n" + std::string(100, '\n') + "helipos = ", 0), 0u);
  for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt", "data/movements.txt", "data/lasercasts.txt"}) {
    const std::string content = ReadAll(first.dir.path() / name);
    EXPECT_FALSE(content.empty()) << name;
    EXPECT_TRUE(content == ReadAll(second.dir.path() / name)) << name << " differs between runs";
  }
}

// The world as the files describe it, for checking returns against it.
struct World {
  explicit World(const fs::path& dir) {
    for (const auto& row : ReadTable(dir / "terrain.txt")) terrain.push_back({row[0], row[1], row[2]});
    for (const auto& row : ReadTable(dir / "trees.txt")) trees[static_cast<int>(row[4])] = row;
    for (const auto& row : ReadTable(dir / "rocks.txt")) rocks[static_cast<int>(row[7])] = row;
  }
  const std::array<double, 3>& Vertex(int i, int j) const { return terrain[33 * i + j]; }

  // The terrain's two triangles of the cell holding (x, y); false outside the grid.
  bool CellTriangles(double x, double y, std::array<std::array<double, 3>, 6>& out) const {
    if (x < -50 || x > 50 || y < -50 || y > 50) return false;
    // Rows sit mostly 3 apart: start from the even spacing and step to the right cell.
    int i = std::clamp(static_cast<int>((x + 50) * 0.32), 0, 31), j = std::clamp(static_cast<int>((y + 50) * 0.32), 0, 31);
    while (i > 0 && Vertex(i, 0)[0] > x) --i;
    while (i < 31 && Vertex(i + 1, 0)[0] <= x) ++i;
    while (j > 0 && Vertex(0, j)[1] > y) --j;
    while (j < 31 && Vertex(0, j + 1)[1] <= y) ++j;
    const int order[2][6][2] = {{{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}},
                                {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}}};
    for (int k = 0; k < 6; ++k) out[k] = Vertex(i + order[(i + j) % 2][k][0], j + order[(i + j) % 2][k][1]);
    return true;
  }

  // Height of the terrain surface under (x, y).
  double Height(double x, double y) const {
    std::array<std::array<double, 3>, 6> tri;
    if (!CellTriangles(x, y, tri)) return NAN;
    for (int t = 0; t < 2; ++t) {
      const auto &a = tri[3 * t], &b = tri[3 * t + 1], &c = tri[3 * t + 2];
      const double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
      const double u = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / det;
      const double v = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
      if (u >= -1e-9 && v >= -1e-9 && u + v <= 1 + 1e-9) return a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2]);
    }
    return NAN;
  }

  std::vector<std::array<double, 3>> terrain;
  std::map<int, std::vector<double>> trees;  // by trunk identifier
  std::map<int, std::vector<double>> rocks;  // by geom identifier
};

// Distance from point p to the segment a..b.
double DistanceToSegment(const double* p, const double* a, const double* b) {
  double ab[3], ap[3];
  for (int k = 0; k < 3; ++k) {
    ab[k] = b[k] - a[k];
    ap[k] = p[k] - a[k];
  }
  const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
  double t = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  double d2 = 0;
  for (int k = 0; k < 3; ++k) d2 += std::pow(a[k] + t * ab[k] - p[k], 2);
  return std::sqrt(d2);
}

// The ends and radius of a rock's axis from its line in rocks.txt.
void RockAxis(const std::vector<double>& rock, double* a, double* b, double& radius) {
  const double axis[3] = {std::cos(rock[5]) * std::cos(rock[6]), std::sin(rock[5]) * std::cos(rock[6]),
                          std::sin(rock[6])};
  const double half = (rock[4] - rock[3]) / 2;
  for (int k = 0; k < 3; ++k) {
    a[k] = rock[k] - half * axis[k];
    b[k] = rock[k] + half * axis[k];
  }
  radius = rock[3] / 2;
}

// What a flight's scan pattern makes of its logs: rays per step, the range of a miss, and where
// rays begin.
struct PatternShape {
  size_t rays;
  double max_range;
  double min_range;
};

// Every logged return of the flight in `run_dir` lies on the surface of what its identifier names, and
// nothing of the terrain or the rocks lies on its ray between min_range and the logged range.
// Counts in *kinds the returns of each category the flight logged.
void CheckReturnsAgainstTheWorld(const fs::path& run_dir, const PatternShape& shape, std::map<int, int>* kinds) {
  const World world(run_dir);
  const auto movements = ReadTable(run_dir / "data/movements.txt");
  const auto scans = ReadTable(run_dir / "data/lasercasts.txt");
  ASSERT_EQ(scans.size(), movements.size() * shape.rays);

  for (size_t line = 0; line < scans.size(); ++line) {
    const auto& scan = scans[line];
    const auto& pose = movements[line / shape.rays];
    ASSERT_EQ(scan[0], pose[0]);
    const double az = scan[1], el = scan[2], range = scan[3], theta = pose[8];
    const int category = static_cast<int>(scan[4]), id = static_cast<int>(scan[5]);
    const double local[3] = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    const double dir[3] = {std::cos(theta) * local[0] - std::sin(theta) * local[1],
                           std::sin(theta) * local[0] + std::cos(theta) * local[1], local[2]};
    const double origin[3] = {pose[5], pose[6], pose[7]};
    double hit[3];
    for (int k = 0; k < 3; ++k) hit[k] = origin[k] + range * dir[k];
    ++(*kinds)[category];
    SCOPED_TRACE("scan line " + std::to_string(line + 1));

    switch (category) {
      case 0: {
        EXPECT_EQ(range, shape.max_range);
        ASSERT_EQ(id, 0);
        break;
      }
      case 4:
        ASSERT_EQ(id, 1);
        ASSERT_NEAR(hit[2], world.Height(hit[0], hit[1]), 2e-3);
        break;
      case 8: {
        ASSERT_EQ(world.trees.count(id), 1u) << "trunk identifier " << id;
        const auto& tree = world.trees.at(id);
        ASSERT_LE(std::hypot(hit[0] - tree[0], hit[1] - tree[1]), tree[3] / 2 + 2e-3);
        break;
      }
      case 16:
        ASSERT_EQ(id % 2, 1) << "canopies carry the odd identifiers from 3 to 201";
        ASSERT_GE(id, 3);
        ASSERT_LE(id, 201);
        break;
      case 32: {
        ASSERT_EQ(world.rocks.count(id), 1u) << "rock identifier " << id;
        double a[3], b[3], radius;
        RockAxis(world.rocks.at(id), a, b, radius);
        ASSERT_NEAR(DistanceToSegment(hit, a, b), radius, 2e-3);
        break;
      }
      default:
        FAIL() << "category " << category;
    }

    ASSERT_GE(range, shape.min_range);
    // No surface of the terrain or the rocks stands in front of the return: walk the ray in small
    // steps from where it begins up to just short of the return; it must never pass from outside
    // into the ground or a rock. (A ray that begins inside, past a surface closer than min_range,
    // may go on inside.)
    const double stop = range - 0.01;
    bool above = true;
    for (double t = shape.min_range; t < stop; t += 0.05) {
      double p[3];
      for (int k = 0; k < 3; ++k) p[k] = origin[k] + t * dir[k];
      const double ground = world.Height(p[0], p[1]);
      if (!std::isnan(ground)) {
        if (t == shape.min_range) above = p[2] > ground;
        if (above) {
          ASSERT_GT(p[2], ground - 2e-3) << "terrain in front at distance " << t;
        }
        above = p[2] > ground + 2e-3;
      }
    }
    double end[3];
    for (int k = 0; k < 3; ++k) end[k] = origin[k] + std::max(0.0, stop) * dir[k];
    for (const auto& [rock_id, rock] : world.rocks) {
      double a[3], b[3], radius;
      RockAxis(rock, a, b, radius);
      if (DistanceToSegment(rock.data(), origin, end) > radius + rock[4] / 2) continue;
      bool outside = true;
      for (double t = shape.min_range; t < stop; t += 0.02) {
        double p[3];
        for (int k = 0; k < 3; ++k) p[k] = origin[k] + t * dir[k];
        const double distance = DistanceToSegment(p, a, b);
        if (t == shape.min_range) outside = distance > radius;
        if (outside) {
          ASSERT_GT(distance, radius - 2e-3) << "rock " << rock_id << " in front at " << t;
        }
        outside = distance > radius + 2e-3;
      }
    }
  }
}

TEST(ProgramTest, EveryLoggedReturnLiesOnWhatItHitWithNothingInFront) {
  RunDirectory run;
  const ChildResult result = run.Run({"-nographics", "-frames", "60", "-keys", kFlight}, {"DISPLAY"});
  ASSERT_EQ(result.exit_code, 0);
  ASSERT_GT(ReadTable(run.dir.path() / "data/movements.txt").size(), 40u);
  std::map<int, int> kinds;
  CheckReturnsAgainstTheWorld(run.dir.path(), {2592, 16.0, 0.0}, &kinds);
  for (int kind : {0, 4, 8, 16, 32}) EXPECT_GT(kinds[kind], 0) << "the flight saw no return of kind " << kind;
}

// The other patterns against the same world: a rotating scanner that reaches 100 (so its upper
// channels mostly miss, logged at 100), a line scanner across the flight, and a fan that is blind
// closer than 2 (its rays go on to what lies beyond).
TEST(ProgramTest, EveryPatternsReturnsLieOnWhatTheyHitWithNothingInFront) {
  const struct {
    std::string scanner;
    PatternShape shape;
    const char* frames;
    const char* keys;
  } cases[] = {
      {"rotating-16", {2880, 100.0, 0.0}, "30", kFlight},
      {"line-90", {91, 50.0, 0.0}, "120", kRunShFlight},
      {R"({"pattern": "fan", "azimuths": {"count": 24, "first_deg": 0, "step_deg": 15},
          "elevations": {"count": 12, "first_deg": -90, "step_deg": 7.5}, "max_range": 12, "min_range": 2})",
       {288, 12.0, 2.0}, "60", kFlight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scanner);
    RunDirectory run;
    std::string scanner = c.scanner;
    if (scanner[0] == '{') {
      scanner = (run.dir.path() / "pattern.json").string();
      std::ofstream(scanner) << c.scanner;
    }
    const ChildResult result =
        run.Run({"-nographics", "-frames", c.frames, "-keys", c.keys, "-scanner", scanner}, {"DISPLAY"});
    ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
    std::map<int, int> kinds;
    CheckReturnsAgainstTheWorld(run.dir.path(), c.shape, &kinds);
    EXPECT_GT(kinds[4], 0) << "the flight saw no terrain";
    EXPECT_GT(kinds.size(), 2u) << "the flight saw nothing but the terrain";
  }
}

// Distance between segments p0-p1 and a-b: the distance from a point moving along p0-p1 to a-b
// is convex in its parameter, so a ternary search finds its least value.
double SegmentDistance(const double* p0, const double* p1, const double* a, const double* b) {
  auto at = [&](double t) {
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = p0[k] + t * (p1[k] - p0[k]);
    return DistanceToSegment(p, a, b);
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (at(m1) < at(m2)) hi = m2; else lo = m1;
  }
  return std::min({at(lo), at(0.0), at(1.0)});
}

struct Capsule {
  double a[3], b[3], radius;
  std::string what;
};

// The trunks, canopies and rocks of the world of the files. Trunk and canopy heights are in no
// world file: they come from the world layer's own generator, checked against trees.txt.
std::vector<Capsule> TreeAndRockCapsules(const World& files) {
  std::vector<Capsule> capsules;
  dInitODE2(0);
  std::srand(1);
  {
    OwnWorld generated;
    size_t t = 0;
    for (const auto& [id, row] : files.trees) {
      if (t == generated.world->trees.size()) break;
      const Tree& tree = generated.world->trees[t++];
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(k < 3 ? tree.pos[k] : tree.trunk_width, row[k], 1e-6) << "tree " << id;
      const double trunk_half = (tree.trunk_height - tree.trunk_width + 1) / 2;
      const double trunk_mid = tree.pos[2] + tree.trunk_height / 2 - 1;
      const double canopy_half = (tree.canopy_height - tree.canopy_width) / 2;
      const double canopy_mid = tree.pos[2] + tree.trunk_height - tree.trunk_width;
      capsules.push_back({{row[0], row[1], trunk_mid - trunk_half}, {row[0], row[1], trunk_mid + trunk_half},
                          tree.trunk_width / 2, "trunk " + std::to_string(id)});
      capsules.push_back({{row[0], row[1], canopy_mid - canopy_half}, {row[0], row[1], canopy_mid + canopy_half},
                          tree.canopy_width / 2, "the canopy of trunk " + std::to_string(id)});
    }
  }
  dCloseODE();
  for (const auto& [id, rock] : files.rocks) {
    Capsule c;
    RockAxis(rock, c.a, c.b, c.radius);
    c.what = "rock " + std::to_string(id);
    capsules.push_back(c);
  }
  return capsules;
}

TEST(ProgramTest, LongLoopingFlightNeverPassesThroughTheGroundTreesOrRocks) {
  // Forward, turn, descend, forward, climb, turn, back: a move of 1 unit is longer than the
  // sphere is wide, and testing where moves end let this flight sink under the ground for good.
  std::string keys;
  for (int k = 0; k < 3000; k += 40)
    for (const auto& [frame, key] : std::vector<std::pair<int, char>>{
             {0, '.'}, {10, 'm'}, {14, 'v'}, {20, '.'}, {30, 'c'}, {34, ','}, {36, '/'}}) {
      if (!keys.empty()) keys += ',';
      keys += std::to_string(k + frame);
      keys += ':';
      keys += key;
    }
  RunDirectory run;
  const ChildResult result = run.Run({"-nographics", "-frames", "3000", "-keys", keys}, {"DISPLAY"});
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
  const World world(run.dir.path());
  const auto movements = ReadTable(run.dir.path() / "data/movements.txt");
  ASSERT_GT(movements.size(), 500u) << "the flight got stuck";

  const std::vector<Capsule> capsules = TreeAndRockCapsules(world);
  ASSERT_EQ(capsules.size(), 2 * world.trees.size() + world.rocks.size());

  constexpr double kSphere = 0.3, kSlack = 1e-6;
  for (size_t m = 0; m < movements.size(); ++m) {
    const double* to = &movements[m][5];
    SCOPED_TRACE("movement line " + std::to_string(m + 1));
    const double ground = world.Height(to[0], to[1]);
    if (!std::isnan(ground)) {
      ASSERT_GT(to[2], ground) << "a logged pose under the ground";
    }
    if (m == 0) continue;
    const double* from = &movements[m - 1][5];
    // The ground is a height field: the path's height above it bounds its distance from it.
    for (double s = 0; s <= 1; s += 0.01) {
      double p[3];
      for (int k = 0; k < 3; ++k) p[k] = from[k] + s * (to[k] - from[k]);
      const double h = world.Height(p[0], p[1]);
      if (!std::isnan(h)) {
        ASSERT_GE(p[2] - h, kSphere - kSlack) << "the move passes through the ground";
      }
    }
    for (const Capsule& c : capsules)
      ASSERT_GE(SegmentDistance(from, to, c.a, c.b), kSphere + c.radius - kSlack) << "the move passes through " << c.what;
  }
}

TEST(ProgramTest, MissingDataDirectoryStopsBeforeTheLoopWithAClearMessage) {
  TemporaryDirectory dir;
  ScopedWorkingDirectory cwd(dir.path());
  const ChildResult result = RunChild({ZORVIK_PROGRAM, "-nographics", "-frames", "5"}, {"DISPLAY"});
  EXPECT_TRUE(result.exited);
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.output.find("cannot open log data/movements.txt: No such file or directory"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("time = 0"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST(ProgramTest, RunRefusedAtStartLeavesThePreviousLogsAsTheyWere) {
  RunDirectory run;
  ASSERT_EQ(run.Run({"-nographics", "-frames", "3", "-keys", "0:c"}, {"DISPLAY"}).exit_code, 0);
  const std::string movements = ReadAll(run.dir.path() / "data/movements.txt");
  const std::string scans = ReadAll(run.dir.path() / "data/lasercasts.txt");
  ASSERT_EQ(scans.size() > 0, true);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-nographics", "-frames", "x"},
                                               std::vector<std::string>{"-nographics", "-frames", "5", "-keys", "zz"}}) {
    const ChildResult refused = run.Run(args, {"DISPLAY"});
    EXPECT_NE(refused.exit_code, 0) << args[1];
    EXPECT_EQ(ReadAll(run.dir.path() / "data/movements.txt"), movements) << args[1];
    EXPECT_TRUE(ReadAll(run.dir.path() / "data/lasercasts.txt") == scans) << args[1];
  }
}

TEST(ProgramTest, TexturesSettingIsUsedAsGiven) {
  RunDirectory run;
  setenv("ZORVIK_TEXTURES", "/nonexistent/textures", 1);
  const ChildResult result = run.Run({"-nographics", "-frames", "5"}, {"DISPLAY"});
  unsetenv("ZORVIK_TEXTURES");
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.output.find("/nonexistent/textures/sky.ppm"), std::string::npos) << result.output;
}

TEST(ProgramTest, TerminationSignalEndsTheRunWithCompleteLogs) {
  RunDirectory run;
  bool signalled = false;
  // Climbing never collides, so the step counter keeps rising; the frame limit only stops a run
  // whose line never comes.
  const ChildResult result = run.Run({"-nographics", "-frames", "400", "-keys", "0:c"}, {"DISPLAY"},
                                     [&](const std::string& line, int pid) {
                                       if (!signalled && line == "time = 12") {
                                         kill(pid, SIGTERM);
                                         signalled = true;
                                       }
                                     });
  ASSERT_TRUE(signalled);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << "a run cut short must not pass for a finished one";
  const auto movements = ReadTable(run.dir.path() / "data/movements.txt");
  const auto scans = ReadTable(run.dir.path() / "data/lasercasts.txt");
  ASSERT_GE(movements.size(), 12u);
  EXPECT_EQ(scans.size(), movements.size() * 2592);
  EXPECT_EQ(movements.back().size(), 9u);
  EXPECT_EQ(scans.back()[0], movements.back()[0]);
}

}  // namespace
