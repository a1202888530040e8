// What the exporter takes from the table of object kinds (LAS classes, the files' category lists,
// the picture's legend), the LAS scan angle, and the intensity model's hits and normals, checked
// against ODE's own ray tests in the generated world.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "export/intensity.h"
#include "export/las_writer.h"
#include "export/picture.h"
#include "export/ply_writer.h"
#include "world/object_kinds.h"
#include "world/world.h"

namespace {

std::vector<ObjectKind> KindsWithAShrub() {
  std::vector<ObjectKind> kinds(kObjectKinds.begin(), kObjectKinds.end());
  kinds.push_back({128, "shrub", 3, "shrub", {200, 120, 200}, {0.5f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}, 0.3,
                   "a shrub's identifier"});
  return kinds;
}

// Every consumer of the table names every row, today's table and one with a kind added.
TEST(ObjectKindsExportTest, EveryKindOfATableIsClassedListedAndInTheLegend) {
  const std::vector<ObjectKind> today(kObjectKinds.begin(), kObjectKinds.end());
  for (const std::vector<ObjectKind>& kinds : {today, KindsWithAShrub()}) {
    SCOPED_TRACE(std::to_string(kinds.size()) + " kinds");
    const std::string names = CategoryNames(kinds);
    std::vector<uint64_t> counts;
    for (std::size_t k = 0; k < kinds.size(); ++k) counts.push_back(10 + k);
    const std::vector<LegendLine> legend = ReturnLegend(counts, 7, true, kinds);
    ASSERT_EQ(legend.size(), kinds.size() + 1);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const ObjectKind& kind = kinds[k];
      SCOPED_TRACE(kind.name);
      EXPECT_EQ(LasClass(static_cast<uint8_t>(kind.category), kinds), kind.las_class);
      EXPECT_NE(names.find(std::to_string(kind.category) + " " + kind.name), std::string::npos) << names;
      int lines = 0;
      for (const LegendLine& line : legend) {
        if (line.text.rfind(kind.legend, 0) != 0) continue;
        ++lines;
        EXPECT_EQ(line.text.substr(line.text.size() - 2), std::to_string(10 + k)) << line.text;
        EXPECT_EQ(line.colour.r, kind.picture.r);
        EXPECT_EQ(line.colour.g, kind.picture.g);
        EXPECT_EQ(line.colour.b, kind.picture.b);
      }
      EXPECT_EQ(lines, 1);
    }
    EXPECT_EQ(LasClass(0, kinds), 66);
    EXPECT_EQ(legend.back().text, "miss    7");
    // In the order of the LAS classes.
    for (std::size_t k = 1; k + 1 < legend.size(); ++k) {
      const ObjectKind* before = nullptr;
      const ObjectKind* after = nullptr;
      for (const ObjectKind& kind : kinds) {
        if (legend[k - 1].text.rfind(kind.legend, 0) == 0) before = &kind;
        if (legend[k].text.rfind(kind.legend, 0) == 0) after = &kind;
      }
      ASSERT_TRUE(before && after);
      EXPECT_LT(before->las_class, after->las_class);
    }
  }
  // Today's lines, as the picture has always drawn them.
  const std::vector<LegendLine> legend = ReturnLegend({1234, 5, 67, 8}, 0, false);
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0].text, "ground  1,234");
  EXPECT_EQ(legend[1].text, "canopy  67");
  EXPECT_EQ(legend[2].text, "trunk   5");
  EXPECT_EQ(legend[3].text, "rock    8");
  EXPECT_EQ(CategoryNames(), "4 terrain, 8 trunk, 16 canopy, 32 rock");
}

// LAS 1.4: 0.006 degrees a step from straight down, negative to the left of the direction of flight,
// positive to the right, 30000 (180 degrees, straight up) at most either way.
TEST(LasScanAngleTest, SignedBySideAndMeasuredFromNadir) {
  const double degree = kPi / 180;
  struct Case {
    const char* name;
    double azimuth_deg, elevation_deg;
    int expected;
  };
  const Case cases[] = {
      {"nadir", 0, -90, 0},
      {"nadir, logged azimuth a quarter turn", 90, -90, 0},
      {"left, 45 degrees down", 90, -45, -7500},
      {"right, 45 degrees down", 270, -45, 7500},
      {"ahead, 45 degrees down", 0, -45, 7500},
      {"behind, 45 degrees down", 180, -45, 7500},
      {"left and ahead, 60 degrees down", 45, -60, -5000},
      {"right at the horizon", 300, 0, 15000},
      {"left, above the horizon", 135, 85, -29167},
      {"straight up: no side, so counted as right", 90, 90, 30000},
      {"tipped past straight up to the left (clamped)", 270, 95, -30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Logged to six decimals, as the exporter reads them.
    const double az = std::round(c.azimuth_deg * degree * 1e6) / 1e6;
    const double el = std::round(c.elevation_deg * degree * 1e6) / 1e6;
    EXPECT_EQ(LasScanAngle(el, std::cos(el) * std::sin(az)), c.expected);
  }
}

TEST(IntensityTest, ModelFollowsReflectanceAndIncidence) {
  const double down[3] = {0, 0, -1};
  const double up[3] = {0, 0, 1};
  const double tilted[3] = {std::sin(kPi / 3), 0, std::cos(kPi / 3)};  // 60 degrees from the ray
  const double side[3] = {1, 0, 0};
  EXPECT_EQ(ModelIntensity(0.25, down, up), 16384);  // 16383.75
  EXPECT_EQ(ModelIntensity(1.0, down, up), 65535);
  EXPECT_EQ(ModelIntensity(0.45, down, tilted), std::lround(65535 * 0.45 * std::cos(kPi / 3)));
  EXPECT_EQ(ModelIntensity(0.35, down, side), 0);  // grazing
  EXPECT_EQ(ModelIntensity(0.35, down, down), 0);  // from behind
}

HitSurfaces OneCapsule(const double* a, const double* b, double radius) {
  HitSurfaces s;
  s.by_id.resize(3);
  s.by_id[2].shape = HitSurfaces::Shape::kCapsule;
  s.by_id[2].reflectance = 0.35;
  for (int k = 0; k < 3; ++k) s.by_id[2].a[k] = a[k], s.by_id[2].b[k] = b[k];
  s.by_id[2].radius = radius;
  return s;
}

TEST(IntensityTest, FirstHitOnACapsuleAndItsOutwardNormal) {
  const double a[3] = {0, 0, 0}, b[3] = {0, 0, 2};
  const HitSurfaces s = OneCapsule(a, b, 0.5);
  struct Case {
    const char* name;
    double origin[3], direction[3];
    bool hits;
    double t, normal[3];
  };
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {"down the axis onto the top cap", {0, 0, 10}, {0, 0, -1}, true, 7.5, {0, 0, 1}},
      {"up the axis onto the bottom cap", {0, 0, -3}, {0, 0, 1}, true, 2.5, {0, 0, -1}},
      {"across onto the side", {5, 0, 1}, {-1, 0, 0}, true, 4.5, {1, 0, 0}},
      {"slanting onto the side", {3, 0, 4}, {-r, 0, -r}, true, 2.5 * std::sqrt(2.0), {1, 0, 0}},
      {"past the side", {5, 0.6, 1}, {-1, 0, 0}, false, 0, {0, 0, 0}},
      {"short of the capsule", {0, 0, 20}, {0, 0, -1}, false, 0, {0, 0, 0}},
      {"away from it", {5, 0, 1}, {1, 0, 0}, false, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double t = -1, normal[3] = {};
    ASSERT_EQ(FirstHit(s, 2, c.origin, c.direction, 16, &t, normal), c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(t, c.t, 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(normal[k], c.normal[k], 1e-12);
  }
  double t = 0, normal[3];
  const double origin[3] = {0, 0, 10}, down[3] = {0, 0, -1};
  EXPECT_FALSE(FirstHit(s, 1, origin, down, 16, &t, normal)) << "an identifier of nothing";
  EXPECT_FALSE(FirstHit(s, 99, origin, down, 16, &t, normal));
}

// The hits of the model's own ray tests are ODE's: rays from the heights the helicopter flies at,
// in every direction below the horizon, against the object ODE finds first, in the default world.
TEST(IntensityTest, FirstHitsAndNormalsAgreeWithOdeInTheGeneratedWorld) {
  dInitODE2(0);
  dSpaceID space = dSimpleSpaceCreate(nullptr);
  auto world = std::make_unique<World>();
  std::srand(1);
  GenerateWorld(world.get(), space);
  const HitSurfaces surfaces = MakeHitSurfaces(*world);
  dGeomID ray = dCreateRay(nullptr, 16);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(-45, 45), height(3.5, 9), turn(0, 2 * kPi), dip(-kPi / 2, -0.05);
  int checked[2] = {0, 0};  // terrain, capsules
  for (int n = 0; n < 4000; ++n) {
    const double origin[3] = {place(random), place(random), height(random)};
    const double az = turn(random), el = dip(random);
    const double d[3] = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    dGeomRaySet(ray, origin[0], origin[1], origin[2], d[0], d[1], d[2]);
    for (const WorldObject& object : world->objects) {
      dContactGeom contacts[16];
      const int count = dCollide(ray, object.geom, 16, contacts, sizeof(dContactGeom));
      if (count == 0) continue;
      int first = 0;
      for (int c = 1; c < count; ++c)
        if (contacts[c].depth < contacts[first].depth) first = c;
      double t = 0, normal[3];
      SCOPED_TRACE("ray " + std::to_string(n) + ", object " + std::to_string(object.id));
      const HitSurfaces::Surface& surface = surfaces.by_id[static_cast<std::size_t>(object.id)];
      if (surface.shape == HitSurfaces::Shape::kCapsule) {
        // A helicopter never starts a ray inside an object: ODE then reports the way out.
        double along = 0, across2 = 0, axis2 = 0;
        for (int k = 0; k < 3; ++k) axis2 += (surface.b[k] - surface.a[k]) * (surface.b[k] - surface.a[k]);
        for (int k = 0; k < 3; ++k) along += (origin[k] - surface.a[k]) * (surface.b[k] - surface.a[k]) / axis2;
        along = std::clamp(along, 0.0, 1.0);
        for (int k = 0; k < 3; ++k) {
          const double off = origin[k] - (surface.a[k] + along * (surface.b[k] - surface.a[k]));
          across2 += off * off;
        }
        if (across2 < surface.radius * surface.radius) continue;
      }
      ASSERT_TRUE(FirstHit(surfaces, object.id, origin, d, 16, &t, normal));
      // ODE works out a ray's hits on a triangle mesh in single precision.
      EXPECT_NEAR(t, contacts[first].depth, object.category == kTerrainBits ? 1e-5 * t : 1e-9);
      // ODE's normal points against the ray for a capsule; for the mesh it is the triangle's, turned
      // to either side. The model's points out of the object: up for the terrain.
      const double* n_ode = contacts[first].normal;
      const double agree = normal[0] * n_ode[0] + normal[1] * n_ode[1] + normal[2] * n_ode[2];
      EXPECT_NEAR(std::fabs(agree), 1.0, 1e-6);
      if (object.category == kTerrainBits) {
        EXPECT_GT(normal[2], 0);
      } else {
        EXPECT_GT(agree, 0);
      }
      ++checked[object.category == kTerrainBits ? 0 : 1];
    }
  }
  EXPECT_GT(checked[0], 3000);
  EXPECT_GT(checked[1], 100);
  dGeomDestroy(ray);
  DestroyWorld(world.get());
  dSpaceDestroy(space);
  dCloseODE();
}

}  // namespace
