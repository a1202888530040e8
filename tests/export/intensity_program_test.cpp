// The intensities and scan angles of a real flight's points.las, read back by the copc package's
// LAS reader (read_las.js), against the world the flight flew in, built here and asked through ODE
// where each ray truly met the object its scan line names: with range noise on, so that the point
// lies off the surface while its intensity stays that of the true hit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "world/object_kinds.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

const char* kFlight = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:.";

struct Folder {
  Folder() {
    path = fs::temp_directory_path() / ("zorvik-intensity-test-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path / "run" / "data");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

ChildResult RunLimited(std::vector<std::string> args, const fs::path& cwd) {
  args.insert(args.begin(), {"/usr/bin/timeout", "120"});
  const fs::path previous = fs::current_path();
  fs::current_path(cwd);
  ChildResult result = RunChild(args, {"DISPLAY"});
  fs::current_path(previous);
  return result;
}

struct Pose {
  double x, y, z, heading;
};

struct ScanLine {
  int time;
  double azimuth, elevation, range;
  unsigned category;
  int id;
};

std::vector<Pose> ReadPoses(const fs::path& file) {
  std::vector<Pose> poses;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    double time, forward, left, up, turn;
    Pose p;
    fields >> time >> forward >> left >> up >> turn >> p.x >> p.y >> p.z >> p.heading;
    poses.push_back(p);
  }
  return poses;
}

std::vector<ScanLine> ReadHits(const fs::path& file) {
  std::vector<ScanLine> hits;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    ScanLine s;
    fields >> s.time >> s.azimuth >> s.elevation >> s.range >> s.category >> s.id;
    if (s.category != 0) hits.push_back(s);
  }
  return hits;
}

// The last property of each vertex of points.ply, in order.
std::vector<uint16_t> PlyIntensities(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t body = text.find("end_header\n") + 11;
  const std::size_t count_at = text.find("element vertex ") + 15;
  const std::size_t count = std::stoul(text.substr(count_at));
  const std::size_t record = (text.size() - body) / count;
  std::vector<uint16_t> intensities(count);
  for (std::size_t k = 0; k < count; ++k)
    std::memcpy(&intensities[k], text.data() + body + (k + 1) * record - 2, 2);
  return intensities;
}

TEST(IntensityProgramTest, EveryPointHasTheIntensityOfItsTrueHitAndItsSignedScanAngle) {
  Folder folder;
  const fs::path run = folder.path / "run";
  const ChildResult flight = RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", "120", "-keys", kFlight, "-seed", "1",
                                         "-range-noise", "0.05"},
                                        run);
  ASSERT_EQ(flight.exit_code, 0) << flight.output.substr(0, 2000);
  const fs::path out = folder.path / "out";
  const ChildResult exported =
      RunLimited({ZORVIK_EXPORT, "--only", "las,ply", run.string(), out.string()}, folder.path);
  ASSERT_EQ(exported.exit_code, 0) << exported.output;
  // Every fifth point, read back by a reader we did not write.
  const int every = 5;
  const ChildResult read = RunLimited({ZORVIK_NODE, ZORVIK_READ_LAS, (out / "points.las").string(), std::to_string(every)},
                                      folder.path);
  ASSERT_EQ(read.exit_code, 0) << read.output.substr(0, 2000);
  const nlohmann::json las = nlohmann::json::parse(read.output);
  const std::vector<Pose> poses = ReadPoses(run / "data" / "movements.txt");
  const std::vector<ScanLine> hits = ReadHits(run / "data" / "lasercasts.txt");
  ASSERT_EQ(las["pointCount"].get<std::size_t>(), hits.size());
  const std::vector<uint16_t> ply = PlyIntensities(out / "points.ply");
  ASSERT_EQ(ply.size(), hits.size());

  // The run's world, -seed 1, built here as zorvik built it.
  dInitODE2(0);
  dSpaceID space = dSimpleSpaceCreate(nullptr);
  auto world = std::make_unique<World>();
  std::srand(1);
  GenerateWorld(world.get(), space);
  std::vector<dGeomID> by_id(world->objects.size() + 1, nullptr);
  for (const WorldObject& object : world->objects) by_id[static_cast<std::size_t>(object.id)] = object.geom;
  dGeomID ray = dCreateRay(nullptr, 16);

  std::size_t exact = 0, checked = 0, off_surface = 0;
  int left = 0, right = 0;
  for (const nlohmann::json& point : las["points"]) {
    const std::size_t index = point[0].get<std::size_t>();
    const ScanLine& s = hits[index];
    SCOPED_TRACE("point " + std::to_string(index) + ", time " + std::to_string(s.time) + ", object " +
                 std::to_string(s.id));
    const Pose& pose = poses[static_cast<std::size_t>(s.time)];
    const double ce = std::cos(s.elevation), c = std::cos(pose.heading), sn = std::sin(pose.heading);
    const double hx = ce * std::cos(s.azimuth), hy = ce * std::sin(s.azimuth);
    const double d[3] = {c * hx - sn * hy, sn * hx + c * hy, std::sin(s.elevation)};
    // The true hit: the nearest contact of the ray with the named object.
    dGeomRaySet(ray, pose.x, pose.y, pose.z, d[0], d[1], d[2]);
    dContactGeom contacts[16];
    const int count = dCollide(ray, by_id.at(static_cast<std::size_t>(s.id)), 16, contacts, sizeof(dContactGeom));
    ASSERT_GT(count, 0);
    int first = 0;
    for (int k = 1; k < count; ++k)
      if (contacts[k].depth < contacts[first].depth) first = k;
    if (std::fabs(contacts[first].depth - s.range) > 1e-5) ++off_surface;
    // The outward normal: ODE's for a capsule; the mesh's triangle normal, turned up, for the terrain.
    double n[3] = {contacts[first].normal[0], contacts[first].normal[1], contacts[first].normal[2]};
    if (s.category == kTerrainBits && n[2] < 0)
      for (double& v : n) v = -v;
    const double facing = std::max(0.0, -(d[0] * n[0] + d[1] * n[1] + d[2] * n[2]));
    const long expected = std::lround(65535 * ObjectKindOf(s.category).reflectance * facing);
    const long intensity = point[8].get<long>();
    EXPECT_NEAR(intensity, expected, 1);
    exact += intensity == expected;
    EXPECT_EQ(ply[index], intensity);
    // Scan angle: degrees from straight down, negative to the left of the heading.
    const double from_nadir = (s.elevation + M_PI / 2) * 180 / M_PI;
    const double angle = point[7].get<double>();
    EXPECT_NEAR(std::fabs(angle), from_nadir, 0.004);
    if (hy > 1e-6) {
      EXPECT_LE(angle, 0);
      ++left;
    } else {
      EXPECT_GE(angle, 0);
      ++right;
    }
    ++checked;
  }
  EXPECT_GT(checked, 20000u);
  EXPECT_GT(exact, checked * 99 / 100);
  // The noise moved most points off the surface they were measured from.
  EXPECT_GT(off_surface, checked / 2);
  EXPECT_GT(left, 1000);
  EXPECT_GT(right, 1000);
  dGeomDestroy(ray);
  DestroyWorld(world.get());
  dSpaceDestroy(space);
  dCloseODE();
}

}  // namespace
