// A move is refused when the helicopter's sphere would touch the world anywhere on its straight
// way, not only where it ends: a step of 1 unit is longer than the sphere is wide (0.6), so
// testing the end alone lets it pass through thin trunks, walls and ridges.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/collision.h"
#include "simulator/collision_index.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "simulator/swept_path.h"
#include "tests/support/flight_fixture.h"
#include "world/geom_ids.h"
#include "world/terrain_grid.h"
#include "world/world_constants.h"

namespace {

// Small scenes in a space of their own: the move goes along +x from (0, 0, 0.5) to (1, 0, 0.5),
// where the sphere touches nothing at either end.
class SweptPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    space_ = dSimpleSpaceCreate(nullptr);
  }
  void TearDown() override {
    dSpaceDestroy(space_);
    if (meshData_ != nullptr) dGeomTriMeshDataDestroy(meshData_);
    dCloseODE();
  }

  dGeomID Tagged(dGeomID geom, unsigned bits) {
    dGeomSetCategoryBits(geom, bits);
    dGeomSetCollideBits(geom, kWorldCollideBits);
    return geom;
  }
  // An upright trunk of the given radius standing at (x, y).
  dGeomID Trunk(double x, double y, double radius) {
    dGeomID trunk = Tagged(dCreateCCylinder(space_, radius, 4.0), kTrunkBits);
    dGeomSetPosition(trunk, x, y, 0.5);
    return trunk;
  }
  // A terrain strip along x, 4 wide, through the given (x, height) points.
  dGeomID Terrain(const std::vector<std::pair<double, double>>& profile) {
    for (const auto& [x, z] : profile) {
      vertices_.push_back({x, -2, z, 0});
      vertices_.push_back({x, 2, z, 0});
    }
    for (int k = 0; k + 1 < static_cast<int>(profile.size()); ++k) {
      const int a = 2 * k, b = 2 * k + 1, c = 2 * k + 2, d = 2 * k + 3;  // a, c at y = -2
      for (int v : {a, c, d, a, d, b}) indices_.push_back(v);           // counter-clockwise from above
    }
    meshData_ = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSimple(meshData_, &vertices_[0][0], static_cast<int>(vertices_.size()), indices_.data(),
                                static_cast<int>(indices_.size()));
    return Tagged(dCreateTriMesh(space_, meshData_, nullptr, nullptr, nullptr), kTerrainBits);
  }
  // Whether the sphere alone, at p, touches anything: the test of the end point.
  bool SphereTouches(const double* p) {
    dGeomID sphere = dCreateSphere(nullptr, kSphereRadius);
    dGeomSetPosition(sphere, p[0], p[1], p[2]);
    bool touches = false;
    for (int k = 0; k < dSpaceGetNumGeoms(space_); ++k) {
      dContactGeom contact;
      touches = touches || dCollide(sphere, dSpaceGetGeom(space_, k), 1, &contact, sizeof contact) > 0;
    }
    dGeomDestroy(sphere);
    return touches;
  }

  dSpaceID space_ = nullptr;
  CollisionIndex index_;
  dTriMeshDataID meshData_ = nullptr;
  std::vector<std::array<dReal, 4>> vertices_;
  std::vector<dTriIndex> indices_;
  const double from_[3] = {0, 0, 0.5};
  const double to_[3] = {1, 0, 0.5};
};

TEST_F(SweptPathTest, ThinThingsBetweenTheEndsOfAMoveAreTouched) {
  struct Case {
    const char* what;
    std::function<void()> build;
  };
  const Case cases[] = {
      {"the thinnest trunk, across the path", [this] { Trunk(0.5, 0, 0.075); }},
      {"a trunk grazing the path", [this] { Trunk(0.5, kSphereRadius + 0.075 - 0.01, 0.075); }},
      {"a thin wall", [this] { Terrain({{0.5, -3}, {0.5, 3}}); }},
      {"a narrow ridge in the ground",
       [this] { Terrain({{-1, 0}, {0.3, 0}, {0.5, 0.7}, {0.7, 0}, {2, 0}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    vertices_.clear();
    indices_.clear();
    meshData_ = nullptr;
    index_ = CollisionIndex{};
    c.build();
    ASSERT_FALSE(SphereTouches(from_));
    ASSERT_FALSE(SphereTouches(to_)) << "the end point alone must not show it";
    const int geoms = dSpaceGetNumGeoms(space_);
    EXPECT_TRUE(PathTouchesWorld(&index_, space_, from_, to_));
    EXPECT_TRUE(PathTouchesWorld(&index_, space_, to_, from_)) << "the way back too";
    EXPECT_EQ(dSpaceGetNumGeoms(space_), geoms) << "the swept volume stays out of the space";
  }
}

TEST_F(SweptPathTest, WhatStaysClearOfThePathIsNotTouched) {
  Trunk(0.5, kSphereRadius + 0.075 + 0.01, 0.075);  // beside the path, 0.01 clear
  Trunk(1.4, 0, 0.075);                            // beyond its end, 0.025 clear
  Terrain({{-1, 0}, {2, 0.1}});                    // ground sloping gently up, 0.4 below the path at most
  EXPECT_FALSE(PathTouchesWorld(&index_, space_, from_, to_));
  // A move of length zero adds nothing to the sphere at its end, which the step's pass tests.
  const double at_wall[3] = {0.5, 0.3, 0.5};
  EXPECT_FALSE(PathTouchesWorld(&index_, space_, at_wall, at_wall));
}

// The step itself on the generated world, with a thin trunk added just ahead of the start.
class StepThroughTest : public FlightTest {
 protected:
  // A trunk of the thinnest kind at `ahead` along the start heading and `aside` to its left.
  void AddTrunk(double ahead, double aside) {
    const double theta = sim.helicopter.heading, *start = sim.helicopter.position;
    dGeomID trunk = dCreateCCylinder(sim.space, 0.075, 2.0);
    dGeomSetPosition(trunk, start[0] + ahead * std::cos(theta) - aside * std::sin(theta),
                     start[1] + ahead * std::sin(theta) + aside * std::cos(theta), start[2]);
    dGeomSetCategoryBits(trunk, kTrunkBits);
    dGeomSetCollideBits(trunk, kWorldCollideBits);
    RegisterGeomId(&sim.world, trunk);  // the rays hit it: the scan log names it
  }
};

TEST_F(StepThroughTest, MoveThroughAThinTrunkIsRefusedAndOneBesideItIsNot) {
  AddTrunk(0.5, 0);
  const std::vector<double> start(sim.helicopter.position, sim.helicopter.position + 3);
  Fly(".--");  // hover (logged as time 0), then two forward moves through the trunk
  EXPECT_TRUE(sim.collision_flag);
  EXPECT_EQ(std::vector<double>(sim.helicopter.position, sim.helicopter.position + 3), start);
  EXPECT_EQ(sim.time, 1);
  EXPECT_EQ(LogLines("movements.txt").size(), 1u);
}

TEST_F(StepThroughTest, TrunkJustClearOfTheWayLetsTheMovePass) {
  AddTrunk(0.5, kSphereRadius + 0.075 + 0.01);
  Fly(".--");
  EXPECT_FALSE(sim.collision_flag);
  EXPECT_EQ(sim.time, 3);
  EXPECT_EQ(LogLines("movements.txt").size(), 3u);
}

}  // namespace

namespace {

// A bumpy 61 x 61 grid with a square hole of missing vertices: the mesh's triangles are found by
// their buckets, so every move over it must get the answer of ODE's own sphere test along the
// whole move against the whole mesh.
TEST_F(SweptPathTest, MovesOverABigMeshAgreeWithODEsSphereTestAlongTheMove) {
  TerrainGrid grid;
  ResizeTerrainGrid(&grid, 61, 61);
  grid.missing.assign(VertexCount(grid), 0);
  for (int i = 0; i < 61; ++i)
    for (int j = 0; j < 61; ++j) {
      double* v = GridVertex(grid, i, j);
      v[0] = 0.5 * (i - 30);
      v[1] = 0.5 * (j - 30);
      v[2] = std::sin(i * 0.7) * std::cos(j * 0.45) * 0.8;
      if (i >= 40 && i < 45 && j >= 10 && j < 15) grid.missing[VertexIndex(grid, i, j)] = 1;
    }
  FillGridTriangles(&grid);
  meshData_ = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSimple(meshData_, grid.vertices.data(), static_cast<int>(VertexCount(grid)),
                              reinterpret_cast<const dTriIndex*>(grid.indices.data()),
                              static_cast<int>(grid.indices.size()));
  dGeomID mesh = Tagged(dCreateTriMesh(space_, meshData_, nullptr, nullptr, nullptr), kTerrainBits);

  uint32_t state = 12345;
  auto uniform = [&state](double lo, double hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * (state >> 8) / 16777216.0;
  };
  int touched = 0, clear = 0;
  for (int k = 0; k < 3000; ++k) {
    const double from[3] = {uniform(-16, 16), uniform(-16, 16), uniform(-0.6, 1.6)};
    const double heading = uniform(-kPi, kPi), climb = uniform(-0.5, 0.5);
    const double to[3] = {from[0] + std::cos(heading), from[1] + std::sin(heading), from[2] + climb};
    // Both ends above the ground, as the helicopter always is (ODE's mesh tests see a triangle
    // from above and below alike only near it).
    auto ground = [&](const double* p) {
      dGeomID ray = dCreateRay(nullptr, 20.0);
      dGeomRaySet(ray, p[0], p[1], 10.0, 0, 0, -1);
      dContactGeom contact[4];
      const int n = dCollide(ray, mesh, 4, contact, sizeof(dContactGeom));
      dGeomDestroy(ray);
      return n > 0 ? contact[0].pos[2] : 1e9;
    };
    if (!(from[2] > ground(from) && to[2] > ground(to))) continue;
    // The oracle: ODE's sphere test at 201 points along the move, with spheres a hair smaller and
    // larger than the helicopter's; moves where the two disagree graze the mesh and are left out.
    auto sampled = [&](double radius) {
      dGeomID sphere = dCreateSphere(nullptr, radius);
      bool touches = false;
      for (int n = 0; n <= 200 && !touches; ++n) {
        const double f = n / 200.0;
        dGeomSetPosition(sphere, from[0] + f * (to[0] - from[0]), from[1] + f * (to[1] - from[1]),
                         from[2] + f * (to[2] - from[2]));
        dContactGeom contact[4];
        touches = dCollide(sphere, mesh, 4, contact, sizeof(dContactGeom)) > 0;
      }
      dGeomDestroy(sphere);
      return touches;
    };
    const bool ode = sampled(kSphereRadius - 0.01);
    if (ode != sampled(kSphereRadius + 0.01)) continue;
    const bool ours = PathTouchesWorld(&index_, space_, from, to);
    ASSERT_EQ(ours, ode) << "move " << k << " from (" << from[0] << ", " << from[1] << ", " << from[2] << ")";
    (ours ? touched : clear) += 1;
  }
  EXPECT_GT(touched, 200);
  EXPECT_GT(clear, 200);
}

}  // namespace
