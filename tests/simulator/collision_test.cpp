#include "simulator/collision.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <vector>

#include "scanner/laser_fan.h"
#include "world/trees_and_rocks.h"
#include "world/world_constants.h"

namespace {

// The default fan's ray length.
constexpr double kRayLength = 16.0;

// Small hand-made scenes: a ray along +x from the origin and the geoms it meets, with no space,
// no world and no window; the callback's outcome is all there is to see.
class CollisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    ray_ = dCreateRay(nullptr, kRayLength);
    dGeomRaySet(ray_, 0, 0, 0, 1, 0, 0);
    record_ = LaserRay{ray_, 0, 0, kRayLength, 0, nullptr};
    dGeomSetData(ray_, &record_);
    dGeomSetCategoryBits(ray_, kRayBits);
  }
  void TearDown() override {
    for (dGeomID geom : made_) dGeomDestroy(geom);
    if (meshData_ != nullptr) dGeomTriMeshDataDestroy(meshData_);
    dGeomDestroy(ray_);
    dCloseODE();
  }

  void Collide(dGeomID o1, dGeomID o2) { NearCallback(&outcome_, o1, o2); }

  // An upright capsule crossing the x axis at x = distance + radius.
  dGeomID Capsule(double distance, unsigned bits, void* data) {
    dGeomID capsule = dCreateCCylinder(nullptr, 0.5, 1.0);
    dGeomSetPosition(capsule, distance + 0.5, 0, 0);
    dGeomSetCategoryBits(capsule, bits);
    dGeomSetData(capsule, data);
    made_.push_back(capsule);
    return capsule;
  }

  // Two walls across the ray at x = far and x = near, listed far first.
  dGeomID Walls(double far, double near) {
    const double vertices[6][4] = {{far, -1, -1, 0}, {far, 1, -1, 0}, {far, 0, 1, 0},
                                   {near, -1, -1, 0}, {near, 1, -1, 0}, {near, 0, 1, 0}};
    for (int v = 0; v < 6; ++v)
      for (int k = 0; k < 4; ++k) wallVertices_[v][k] = vertices[v][k];
    meshData_ = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSimple(meshData_, &wallVertices_[0][0], 6, wallIndices_, 6);
    dGeomID mesh = dCreateTriMesh(nullptr, meshData_, nullptr, nullptr, nullptr);
    dGeomSetCategoryBits(mesh, kTerrainBits);
    made_.push_back(mesh);
    return mesh;
  }

  dGeomID ray_;
  LaserRay record_;
  CollisionOutcome outcome_;
  std::vector<dGeomID> made_;
  dTriMeshDataID meshData_ = nullptr;
  dReal wallVertices_[6][4];
  dTriIndex wallIndices_[6] = {0, 1, 2, 3, 4, 5};
};

TEST_F(CollisionTest, FartherContactReportedFirstDoesNotHideANearerOneOfTheSamePair) {
  dGeomID rock = Capsule(5.0, kRockBits, nullptr);
  dGeomID walls = Walls(8.0, 3.0);
  dContactGeom contacts[40];
  ASSERT_EQ(dCollide(ray_, walls, 40, contacts, sizeof(dContactGeom)), 2);
  ASSERT_GT(contacts[0].depth, contacts[1].depth) << "the scene must present the farther wall first";

  Collide(ray_, rock);  // the rock, examined first as the world's pairs are
  EXPECT_DOUBLE_EQ(record_.range, 5.0);
  Collide(walls, ray_);  // either order of the pair
  EXPECT_DOUBLE_EQ(record_.range, 3.0);
  EXPECT_EQ(record_.category, static_cast<int32_t>(kTerrainBits));
  EXPECT_EQ(record_.hit_geom, walls);
  // Every contact examined is kept for its marker, the farther wall's too, in the order seen.
  ASSERT_EQ(outcome_.contacts.size(), 3u);
  EXPECT_DOUBLE_EQ(outcome_.contacts[0][0], 5.0);
  EXPECT_DOUBLE_EQ(outcome_.contacts[1][0], 8.0);
  EXPECT_DOUBLE_EQ(outcome_.contacts[2][0], 3.0);
}

TEST_F(CollisionTest, TieGoesToTheContactExaminedLaterAndMissesChangeNothing) {
  dGeomID first = Capsule(4.0, kRockBits, nullptr);
  dGeomID second = Capsule(4.0, kTrunkBits, nullptr);
  dGeomID away = Capsule(4.0, kRockBits, nullptr);
  dGeomSetPosition(away, 4.5, 5, 0);

  Collide(ray_, away);
  EXPECT_EQ(record_.range, kRayLength);
  EXPECT_EQ(record_.category, 0);
  EXPECT_EQ(record_.hit_geom, nullptr);
  EXPECT_TRUE(outcome_.contacts.empty());

  Collide(ray_, first);
  Collide(ray_, second);
  EXPECT_DOUBLE_EQ(record_.range, 4.0);
  EXPECT_EQ(record_.hit_geom, second);
  EXPECT_EQ(record_.category, static_cast<int32_t>(kTrunkBits));
}

TEST_F(CollisionTest, CanopyHitIsRecordedEvenWhenANearerObjectIsFoundAfterIt) {
  Tree tree{};
  dGeomID canopy = Capsule(6.0, kCanopyBits, &tree);
  dGeomID rock = Capsule(2.0, kRockBits, nullptr);
  Collide(ray_, canopy);
  Collide(ray_, rock);
  ASSERT_EQ(outcome_.canopies_hit.size(), 1u);
  EXPECT_EQ(outcome_.canopies_hit[0], &tree);
  EXPECT_FALSE(tree.canopy_hit) << "the pass only records; the step marks";
  EXPECT_EQ(record_.hit_geom, rock);

  Tree hidden{};
  dGeomID behind = Capsule(9.0, kCanopyBits, &hidden);
  Collide(ray_, behind);  // beyond the rock: not accepted, not recorded
  EXPECT_EQ(outcome_.canopies_hit.size(), 1u);
  EXPECT_DOUBLE_EQ(record_.range, 2.0);

  MarkHitCanopies(outcome_);
  EXPECT_TRUE(tree.canopy_hit);
  EXPECT_FALSE(hidden.canopy_hit);
  ClearCollisionOutcome(&outcome_);
  EXPECT_TRUE(outcome_.contacts.empty());
  EXPECT_TRUE(outcome_.canopies_hit.empty());
}

TEST_F(CollisionTest, HelicopterSphereTouchingAnObjectIsRecordedWithoutMarkers) {
  dGeomID sphere = dCreateSphere(nullptr, 0.3);
  dGeomSetCategoryBits(sphere, kHelicopterBits);
  made_.push_back(sphere);
  dGeomID rock = Capsule(5.0, kRockBits, nullptr);

  dGeomSetPosition(sphere, 4.0, 0, 0);  // 0.7 from the rock's surface
  Collide(sphere, rock);
  EXPECT_FALSE(outcome_.helicopter_touches);
  dGeomSetPosition(sphere, 4.8, 0, 0);
  Collide(rock, sphere);
  EXPECT_TRUE(outcome_.helicopter_touches);
  EXPECT_TRUE(outcome_.contacts.empty());
}

}  // namespace
