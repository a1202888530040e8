// A mesh object of the user's scene stops the helicopter like the terrain does: a wall thinner
// than one step, read from a real OBJ file and placed by the objects file, refuses a move that
// would cross it, though neither end of the move touches it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/helicopter.h"
#include "simulator/simulator_constants.h"
#include "simulator/sim_state.h"
#include "tests/support/flight_fixture.h"
#include "world/objects_file.h"

namespace {

namespace fs = std::filesystem;


class MeshWallTest : public FlightTest {
 protected:
  // A wall 0.05 thick, 4 wide and 4 high, centred `ahead` along the start heading and `aside` to
  // its left, turned across the way (or along it), from an objects file and an OBJ file on disk.
  void AddWall(double ahead, double aside, bool across) {
    const fs::path folder = fs::current_path() / "scene";
    fs::create_directories(folder);
    const double theta = sim.helicopter.heading, *start = sim.helicopter.position;
    const double x = start[0] + ahead * std::cos(theta) - aside * std::sin(theta);
    const double y = start[1] + ahead * std::sin(theta) + aside * std::cos(theta);
    // A box 0.05 along its own x, turned by the heading.
    std::ofstream(folder / "wall.obj") << "v -0.025 -2 -2\nv 0.025 -2 -2\nv 0.025 2 -2\nv -0.025 2 -2\n"
                                          "v -0.025 -2 2\nv 0.025 -2 2\nv 0.025 2 2\nv -0.025 2 2\n"
                                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
    const double heading_deg = theta * 180 / kPi + (across ? 0 : 90);
    std::ofstream(folder / "scene.json") << "{\"objects\": [{\"mesh\": \"wall.obj\", \"position\": [" << x << ", "
                                         << y << ", " << start[2] << "], \"heading_deg\": " << heading_deg << "}]}";
    std::vector<MeshObject> objects;
    std::string error;
    ASSERT_TRUE(ReadObjectsFile((folder / "scene.json").string(), &objects, &error)) << error;
    AddMeshObjects(&sim.world, std::move(objects));
  }
};

TEST_F(MeshWallTest, AMoveAcrossAThinWallIsRefusedAndOneAlongsideItIsNot) {
  struct Case {
    const char* what;
    double ahead, aside;
    bool across;
    bool refused;
  };
  // The sphere's radius is 0.3 and a forward move 1 unit: from 0.5 ahead, the wall lies 0.5 from
  // both ends of the first move, clear of the sphere at either end.
  const Case cases[] = {
      {"a wall across the way, halfway along the first move", 0.5, 0, true, true},
      {"a wall along the way, just clear of the sphere's side", 1.0, kSphereRadius + 0.025 + 0.01, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddWall(c.ahead, c.aside, c.across);
    const std::vector<double> start(sim.helicopter.position, sim.helicopter.position + 3);
    Fly(".--");  // hover (logged as time 0), then two forward moves
    EXPECT_EQ(sim.collision_flag, c.refused);
    if (c.refused) {
      EXPECT_EQ(std::vector<double>(sim.helicopter.position, sim.helicopter.position + 3), start);
      EXPECT_EQ(sim.time, 1);
    } else {
      EXPECT_EQ(sim.time, 3);
    }
  }
}

}  // namespace
