// Flights along a path as users run them: zorvik -path and -survey without a window, real files
// on disk, the logged path checked against the default world rebuilt here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "simulator/collision_index.h"
#include "simulator/start_height.h"
#include "simulator/swept_path.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// The usage line that every refused command line must print somewhere in its output, after its own
// message.
const char* kUsage = "usage: zorvik [options]; run \"zorvik -h\" for all options\n";

// One logged step of movements.txt: the step's time, then position and heading; the four motion
// values logged between them are read and dropped.
struct Pose {
  int time;
  double x, y, z, heading;
};

// Every line becomes a pose, even one that fails to parse, which keeps the zeros of Pose{} from
// the failed field on. A missing file gives no lines and so an empty vector.
std::vector<Pose> LoggedPoses(const fs::path& movements) {
  std::ifstream in(movements);
  std::vector<Pose> poses;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Pose pose{};
    double motion[4];
    fields >> pose.time >> motion[0] >> motion[1] >> motion[2] >> motion[3] >> pose.x >> pose.y >> pose.z >> pose.heading;
    poses.push_back(pose);
  }
  return poses;
}

// Within the reached tolerance, give or take the log's six decimals.
bool Reaches(const Pose& pose, const std::array<double, 3>& w) {
  // A pose reaches a waypoint within 1 across and 0.25 in height. For example, (20.9, 0.3, 4.2)
  // against (20, 0, 4) gives hypot 0.949 and height 0.2, so it counts as reached.
  return std::hypot(pose.x - w[0], pose.y - w[1]) <= 1 + 1e-6 && std::fabs(pose.z - w[2]) <= 0.25 + 1e-6;
}

// Each run gets a temporary directory of its own with an empty data folder, so one run's logs and
// files never meet another's.
struct RunDirectory {
  RunDirectory() { fs::create_directory(dir.path() / "data"); }
  ChildResult Run(std::vector<std::string> args) {
    // The child is killed after 300 seconds, and it runs without a window. The working directory
    // is switched only while the child runs, so relative names such as "p.txt" resolve inside dir.
    args.insert(args.begin(), {"/usr/bin/timeout", "300", ZORVIK_PROGRAM, "-nographics"});
    ScopedWorkingDirectory cwd(dir.path());
    return RunChild(args, {"DISPLAY"});
  }
  std::string Read(const std::string& name) const { return ReadAll(dir.path() / name); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  }
  // Members are built before the constructor body runs, so dir already exists when the data folder
  // is made in it.
  TemporaryDirectory dir;
};

// Every waypoint is reached by a logged pose, in order, and the helicopter's sphere touches
// nothing of the default world at any logged pose nor on its way between them.
void ExpectPathFlownThroughTheWorld(const std::vector<Pose>& poses, const std::vector<std::array<double, 3>>& path) {
  // A failed ASSERT here leaves only this helper, not the calling test, which goes on to its later
  // checks.
  ASSERT_FALSE(poses.empty());
  // at only moves forward and is never reset, so waypoints must be reached in order. One pose may
  // serve two neighbouring waypoints, because at is not advanced past a match.
  size_t at = 0;
  for (size_t k = 0; k < path.size(); ++k) {
    while (at < poses.size() && !Reaches(poses[at], path[k])) ++at;
    ASSERT_LT(at, poses.size()) << "waypoint " << k + 1 << " is not reached after the one before";
  }
  // The flight must end at the last waypoint, not merely pass it on the way.
  EXPECT_TRUE(Reaches(poses.back(), path.back()));
  // The seed is set before OwnWorld is built, so any use of rand in building it starts from the
  // same state on every run.
  std::srand(1);
  dInitODE2(0);
  {
    // The braces destroy the world and the index before dCloseODE shuts the library down.
    OwnWorld world;
    CollisionIndex index;
    for (size_t k = 0; k < poses.size(); ++k) {
      const double here[3] = {poses[k].x, poses[k].y, poses[k].z};
      ASSERT_FALSE(SphereTouchesWorld(*world.world, here)) << "time " << poses[k].time;
      if (k == 0) continue;
      const double before[3] = {poses[k - 1].x, poses[k - 1].y, poses[k - 1].z};
      // Each pose is checked alone and then as the segment from the pose before it. The segment
      // check catches a step that jumps across something thin while neither end touches it.
      ASSERT_FALSE(PathTouchesWorld(&index, world.space, before, here)) << "time " << poses[k].time;
    }
  }
  dCloseODE();
}

TEST(PathProgramTest, AFlightAroundTheDefaultWorldPassesEveryWaypointInOrderAndNothingOfTheWorld) {
  // Low between the trees and over the rocks, so that the way is blocked now and then.
  const std::vector<std::array<double, 3>> path = {{20, 0, 4},   {30, 25, 4.5}, {0, 35, 5},  {-28, 16, 4},
                                                   {-35, -20, 4.5}, {0, -30, 4}, {25, -25, 6}, {0, 0, 6}};
  RunDirectory run;
  // A comment line, a blank line, mixed space and tab separators and CRLF endings are all written,
  // so the path reader must accept each of them.
  std::string text = "# around the default world\n\n";
  for (const auto& w : path) {
    std::ostringstream line;
    line << w[0] << " " << w[1] << "\t" << w[2] << "\r\n";
    text += line.str();
  }
  run.Write("around.txt", text);
  const ChildResult result = run.Run({"-path", "around.txt"});
  ASSERT_TRUE(result.exited);
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(result.output.size() - 2000);
  // Said on standard error, in order; the console keeps only its step lines.
  size_t at = 0;
  // Each search starts where the previous message was found, so the eight messages must appear in
  // this order, numbered from 1.
  for (size_t k = 0; k < path.size(); ++k) {
    const std::string said = "zorvik: waypoint " + std::to_string(k + 1) + " of " + std::to_string(path.size()) + " (";
    at = result.output.find(said, at);
    ASSERT_NE(at, std::string::npos) << said;
  }
  const auto poses = LoggedPoses(run.dir.path() / "data/movements.txt");
  ExpectPathFlownThroughTheWorld(poses, path);
  const std::string scans = run.Read("data/lasercasts.txt");
  // Every logged pose must have exactly 2592 scan lines. For example, 100 poses must give 259200
  // newlines.
  EXPECT_EQ(std::count(scans.begin(), scans.end(), '\n'), static_cast<long>(poses.size()) * 2592);
  // run.json must echo the path with the numbers as written and show no keys; a -path run leaves
  // no path.txt behind.
  EXPECT_NE(run.Read("run.json").find("  \"keys\": null,\n  \"path\": [[20, 0, 4], [30, 25, 4.5], [0, 35, 5], "
                                      "[-28, 16, 4], [-35, -20, 4.5], [0, -30, 4], [25, -25, 6], [0, 0, 6]],\n"
                                      "  \"start\": [0, 0, 4.5]\n"),
            std::string::npos)
      << run.Read("run.json");
  EXPECT_FALSE(fs::exists(run.dir.path() / "path.txt"));
}

// The share of the terrain's 1 x 1 cells (100 x 100 over [-50, 50]^2) with at least one return
// that hit something, and with at least one return from the terrain itself.
std::pair<double, double> CoveredShares(const fs::path& dir) {
  const auto poses = LoggedPoses(dir / "data/movements.txt");
  std::set<std::pair<int, int>> any, ground;
  std::ifstream in(dir / "data/lasercasts.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int time = 0, category = 0;
    double azimuth = 0, elevation = 0, range = 0;
    fields >> time >> azimuth >> elevation >> range >> category;
    if (category == 0) continue;
    const Pose& pose = poses.at(time);
    const double dx = std::cos(elevation) * std::cos(azimuth), dy = std::cos(elevation) * std::sin(azimuth);
    const double x = pose.x + range * (std::cos(pose.heading) * dx - std::sin(pose.heading) * dy);
    const double y = pose.y + range * (std::sin(pose.heading) * dx + std::cos(pose.heading) * dy);
    // floor makes x = -0.3 fall in cell -1, and points outside [-50, 50) are dropped, so there are
    // at most 10000 cells.
    if (x < -50 || x >= 50 || y < -50 || y >= 50) continue;
    const std::pair<int, int> cell = {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
    any.insert(cell);
    if (category == 4) ground.insert(cell);
  }
  return {any.size() / 10000.0, ground.size() / 10000.0};
}

TEST(PathProgramTest, ASurveyOfMostOfTheDefaultWorldFliesEveryLineTheSameOnEveryRun) {
  // The README's worked survey.
  const std::vector<std::string> args = {"-survey", "-45,-45,45,45,12,10"};
  // Two runs in separate directories with the same arguments let the test compare every output for
  // determinism.
  RunDirectory first, second;
  const ChildResult a = first.Run(args);
  const ChildResult b = second.Run(args);
  ASSERT_TRUE(a.exited && b.exited);
  ASSERT_EQ(a.exit_code, 0) << a.output.substr(a.output.size() - 2000);
  ASSERT_EQ(b.exit_code, 0);
  // Ten lines along x, 10 apart, from the corner nearest the start, joined at alternate ends.
  std::vector<std::array<double, 3>> path;
  std::string expected = "# -survey -45,-45,45,45,12,10\n";
  // The y span of 90 at spacing 10 gives 10 lines, from y = -45 to 45, and so 20 waypoints. Even
  // lines run from -45 to 45 and odd lines back, and path.txt first echoes the argument as a
  // comment.
  for (int line = 0; line < 10; ++line) {
    const double y = -45 + 10 * line;
    const double from = line % 2 == 0 ? -45 : 45;
    path.push_back({from, y, 12});
    path.push_back({-from, y, 12});
    expected += std::to_string(static_cast<int>(from)) + " " + std::to_string(static_cast<int>(y)) + " 12\n" +
                std::to_string(static_cast<int>(-from)) + " " + std::to_string(static_cast<int>(y)) + " 12\n";
  }
  EXPECT_EQ(first.Read("path.txt"), expected);
  EXPECT_NE(first.Read("run.json").find("  \"keys\": null,\n  \"survey\": {\"x0\": -45, \"y0\": -45, \"x1\": 45, "
                                        "\"y1\": 45, \"height\": 12, \"spacing\": 10},\n  \"start\": [0, 0, 4.5]\n"),
            std::string::npos)
      << first.Read("run.json");
  const auto poses = LoggedPoses(first.dir.path() / "data/movements.txt");
  ExpectPathFlownThroughTheWorld(poses, path);
  // Every line flown along its length: once 15 past the turn onto it, the helicopter keeps within
  // 1 of the line up to 15 before its end.
  size_t at = 0;
  // at carries on from line to line. Only poses with |x| at most 30 are counted, which is 15 in
  // from either end at ±45, and each of them must stay within 1 of the line's y.
  for (size_t line = 0; line < 10; ++line) {
    while (!Reaches(poses[at], path[2 * line])) ++at;
    int along = 0;
    for (; !Reaches(poses[at], path[2 * line + 1]); ++at) {
      if (std::fabs(poses[at].x) > 30) continue;
      ASSERT_LT(std::fabs(poses[at].y - path[2 * line][1]), 1) << "line " << line + 1 << ", time " << poses[at].time;
      ++along;
    }
    EXPECT_GE(along, 58) << "line " << line + 1;
  }
  // Files are compared byte for byte, and so is the console output below.
  for (const char* name : {"data/movements.txt", "data/lasercasts.txt", "run.json", "path.txt", "terrain.txt"})
    EXPECT_TRUE(first.Read(name) == second.Read(name)) << name << " differs between two runs";
  EXPECT_TRUE(a.output == b.output);

  const auto [any, ground] = CoveredShares(first.dir.path());
  std::printf("survey -45,-45,45,45,12,10: %zu steps; cells of 1 x 1 with a return: %.2f%%, with a terrain return: "
              "%.2f%%\n", poses.size(), 100 * any, 100 * ground);
  // The share is kept as a test property and printed as well, so a run's coverage can be read
  // without a failure.
  RecordProperty("covered_cells_percent", std::to_string(100 * any));
  EXPECT_GT(any, 0.95);
}

TEST(PathProgramTest, AnUnreachableWaypointFailsTheRunByNameWithWholeLogs) {
  RunDirectory run;
  // The second waypoint's z of -3 cannot be reached, so the run must name it, exit with 1 and
  // still leave complete logs.
  run.Write("down.txt", "10 0 4.5\n10 0 -3\n12 3 5\n");
  const ChildResult result = run.Run({"-path", "down.txt"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("zorvik: waypoint 1 of 3 (10, 0, 4.5) reached at time "), std::string::npos);
  EXPECT_NE(result.output.find("zorvik: cannot reach waypoint 2 of 3 (10, 0, -3): no progress in 200 steps\n"),
            std::string::npos)
      << result.output.substr(result.output.size() - 2000);
  const auto poses = LoggedPoses(run.dir.path() / "data/movements.txt");
  const std::string scans = run.Read("data/lasercasts.txt");
  EXPECT_EQ(std::count(scans.begin(), scans.end(), '\n'), static_cast<long>(poses.size()) * 2592);
  // The last scan line is found by searching back from before the trailing newline. It must begin
  // with the last pose's time and a tab; for example, time 57 must give "57\t".
  EXPECT_EQ(scans.substr(scans.rfind('\n', scans.size() - 2) + 1, std::to_string(poses.back().time).size() + 1),
            std::to_string(poses.back().time) + "\t");
}

TEST(PathProgramTest, FramesEndAPathFlightEarlyAndNormally) {
  RunDirectory run;
  run.Write("far.txt", "40 0 4.5\n");
  // -frames 10 ends the flight after 10 steps with exit code 0, long before the waypoint 40 away
  // could be reached.
  const ChildResult result = run.Run({"-path", "far.txt", "-frames", "10"});
  EXPECT_EQ(result.exit_code, 0);
  size_t steps = 0;
  // Each step prints one "time = " line, so counting them counts steps.
  for (size_t at = result.output.find("time = "); at != std::string::npos; at = result.output.find("time = ", at + 1))
    ++steps;
  EXPECT_EQ(steps, 10u);
  EXPECT_EQ(result.output.find("zorvik: waypoint"), std::string::npos);
  EXPECT_NE(run.Read("run.json").find("  \"frames\": 10,\n  \"keys\": null,\n  \"path\": [[40, 0, 4.5]],\n"),
            std::string::npos);
}

TEST(PathProgramTest, MalformedPathsAndSurveysAreRefusedByNameBeforeAnythingIsWritten) {
  std::string many;
  for (int k = 0; k <= 100000; ++k) many += "0 0 5\n";
  const struct {
    // "data" is the folder made by RunDirectory, which is how the not-a-regular-file case is
    // produced.
    const char* file_text;  // written as p.txt when not null
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"1 2\n", {"-path", "p.txt"}, "-path: p.txt:1: a waypoint is three numbers \"x y z\"; this line has 2 fields"},
      {"1 2 3 4\n", {"-path", "p.txt"}, "-path: p.txt:1: a waypoint is three numbers \"x y z\"; this line has 4 fields"},
      {"# fine\n\n  1 2 3\n1 abc 3\n", {"-path", "p.txt"},
       "-path: p.txt:4: field 2 (y): \"abc\" is not a number from -1000 to 1000"},
      {"1 2 1000.5\n", {"-path", "p.txt"}, "-path: p.txt:1: field 3 (z): \"1000.5\" is not a number from -1000 to 1000"},
      {"nan 0 5\n", {"-path", "p.txt"}, "-path: p.txt:1: field 1 (x): \"nan\" is not a number from -1000 to 1000"},
      {"1,5 2 3\n", {"-path", "p.txt"}, "-path: p.txt:1: field 1 (x): \"1,5\" is not a number from -1000 to 1000"},
      {"# nothing but a comment\n\n", {"-path", "p.txt"}, "-path: p.txt: no waypoints (one a line: x y z)"},
      {"", {"-path", "p.txt"}, "-path: p.txt: no waypoints (one a line: x y z)"},
      {many.c_str(), {"-path", "p.txt"}, "-path: p.txt:100001: more than 100000 waypoints"},
      {nullptr, {"-path", "missing.txt"}, "-path: missing.txt: no such file"},
      {nullptr, {"-path", "data"}, "-path: data: not a regular file"},
      {nullptr, {"-path"}, "-path needs a value"},
      {"1 2 3\n", {"-path", "p.txt", "-keys", "0:."}, "-path and -keys are both given: the autopilot flies the path"},
      {nullptr, {"-keys", "0:.", "-survey", "-45,-45,45,45,12,10"},
       "-survey and -keys are both given: the autopilot flies the path"},
      {"1 2 3\n", {"-path", "p.txt", "-survey", "-45,-45,45,45,12,10"},
       "-path and -survey are both given: the autopilot flies one path"},
      {"1 2 3\n", {"-path", "p.txt", "-path", "p.txt"}, "-path is given twice"},
      {nullptr, {"-survey", "-45,-45,45,45,12"},
       "-survey: \"-45,-45,45,45,12\" has 5 values, not the 6 of X0,Y0,X1,Y1,HEIGHT,SPACING"},
      {nullptr, {"-survey", "-45,-45,45,45,12,10,3"},
       "-survey: \"-45,-45,45,45,12,10,3\" has more than 6 values (X0,Y0,X1,Y1,HEIGHT,SPACING)"},
      {nullptr, {"-survey", "-1001,-45,45,45,12,10"},
       "-survey: \"-1001,-45,45,45,12,10\": X0 \"-1001\" is not a number from -1000 to 1000"},
      {nullptr, {"-survey", "-45,-45,45,4500,12,10"},
       "-survey: \"-45,-45,45,4500,12,10\": Y1 \"4500\" is not a number from -1000 to 1000"},
      {nullptr, {"-survey", "-45,-45,45,45,,10"}, "-survey: \"-45,-45,45,45,,10\": HEIGHT \"\" is not a number"},
      {nullptr, {"-survey", "-45,-45,45,45,12,0"}, "-survey: \"-45,-45,45,45,12,0\": SPACING 0 is not more than 0"},
      {nullptr, {"-survey", "-45,-45,45,45,12,-3"}, "-survey: \"-45,-45,45,45,12,-3\": SPACING -3 is not more than 0"},
      {nullptr, {"-survey", "5,-45,5,45,12,10"},
       "-survey: \"5,-45,5,45,12,10\": X0 and X1 are the same: the lines along x would have no length"},
      {nullptr, {"-survey", "-1,-1000,1,1000,12,0.01"},
       "-survey: \"-1,-1000,1,1000,12,0.01\" makes 400002 waypoints, more than 100000: choose a larger SPACING"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RunDirectory run;
    if (c.file_text != nullptr) run.Write("p.txt", c.file_text);
    // An earlier log is planted so the test can show that a refused run leaves it as it was.
    run.Write("data/movements.txt", "an earlier run's log\n");
    const ChildResult result = run.Run(c.args);
    ASSERT_TRUE(result.exited);
    // Every refusal exits with 2, and its message must start the output: rfind at position 0
    // matches only a prefix.
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.output.rfind("zorvik: " + c.message, 0), 0u) << result.output;
    EXPECT_NE(result.output.find(kUsage), std::string::npos) << result.output;
    for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt", "run.json", "path.txt", "data/lasercasts.txt"})
      EXPECT_FALSE(fs::exists(run.dir.path() / name)) << name;
    EXPECT_EQ(run.Read("data/movements.txt"), "an earlier run's log\n");
  }
}

TEST(PathProgramTest, AFifoIsRefusedWithoutBeingOpened) {
  RunDirectory run;
  // Opening a FIFO for reading blocks until a writer appears, so a program that opened it would
  // hang until the timeout killed it.
  ASSERT_EQ(mkfifo((run.dir.path() / "pipe").c_str(), 0600), 0);
  const ChildResult result = run.Run({"-path", "pipe"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.output.rfind("zorvik: -path: pipe: not a regular file\n", 0), 0u) << result.output;
}

// With neither -path nor -survey there must be no path.txt, no path or survey key in run.json and
// no "zorvik:" message.
TEST(PathProgramTest, WithoutAPathNothingOfItIsWritten) {
  RunDirectory run;
  const ChildResult result = run.Run({"-frames", "3", "-keys", "0:."});
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_FALSE(fs::exists(run.dir.path() / "path.txt"));
  EXPECT_EQ(run.Read("run.json").find("\"path\""), std::string::npos);
  EXPECT_EQ(run.Read("run.json").find("\"survey\""), std::string::npos);
  EXPECT_EQ(result.output.find("zorvik:"), std::string::npos);
}

}  // namespace
