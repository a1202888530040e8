// The table of object kinds and the world's list of objects: each kind is told apart by its bit,
// name and class, and the list holds every geom of the world once, in identifier order, with its
// kind.
#include "world/object_kinds.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>

#include "tests/support/world_fixture.h"
#include "world/geom_ids.h"
#include "world/world.h"

namespace {

TEST(ObjectKindsTest, EveryKindHasABitNameClassAndLegendOfItsOwn) {
  std::set<unsigned> bits;
  std::set<std::string> names, legends;
  std::set<int> classes = {kNothingHit.las_class};
  for (const ObjectKind& kind : kObjectKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(std::popcount(kind.category), 1) << "a kind is one bit";
    EXPECT_EQ(kind.category & (kRayBits | kHelicopterBits), 0u) << "the probes' bits are no kind's";
    EXPECT_TRUE(bits.insert(kind.category).second);
    EXPECT_TRUE(names.insert(kind.name).second);
    EXPECT_TRUE(legends.insert(kind.legend).second);
    EXPECT_TRUE(classes.insert(kind.las_class).second) << "class " << int(kind.las_class) << " twice";
    EXPECT_GT(kind.reflectance, 0.0);
    EXPECT_LE(kind.reflectance, 1.0);
    EXPECT_EQ(FindObjectKind(kind.category), &kind);
    EXPECT_EQ(&ObjectKindOf(kind.category), &kind);
  }
  EXPECT_EQ(FindObjectKind(0), nullptr);
  EXPECT_EQ(&ObjectKindOf(0), &kNothingHit);
  EXPECT_EQ(&ObjectKindOf(128), &kNothingHit);
  // Rays and the helicopter touch exactly the kinds: the logged categories 4, 8, 16, 32, 64.
  EXPECT_EQ(kProbeCollideBits, 124u);
  // The generated world's kinds are the table's first rows: every kind but building.
  ASSERT_EQ(kGeneratedObjectKinds.size() + 1, kObjectKinds.size());
  EXPECT_EQ(kGeneratedObjectKinds.data(), kObjectKinds.data());
  EXPECT_EQ(FindObjectKind(kBuildingBits, kGeneratedObjectKinds), nullptr);
}

TEST(ObjectKindsTest, TodaysKindsAndTheirNumbers) {
  struct Case {
    unsigned category;
    const char* name;
    int las_class;
    double reflectance;
  };
  const Case cases[] = {
      {kTerrainBits, "terrain", 2, 0.25},
      {kTrunkBits, "trunk", 64, 0.15},
      {kCanopyBits, "canopy", 5, 0.45},
      {kRockBits, "rock", 65, 0.35},
      {kBuildingBits, "building", 6, 0.3},
  };
  ASSERT_EQ(kObjectKinds.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectKind* kind = FindObjectKind(c.category);
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->name, c.name);
    EXPECT_EQ(kind->las_class, c.las_class);
    EXPECT_EQ(kind->reflectance, c.reflectance);
  }
  EXPECT_EQ(kNothingHit.las_class, 66);
}

// A table with one more kind: what reads the table sees it.
TEST(ObjectKindsTest, AKindAddedToATableIsFoundByItsBit) {
  std::vector<ObjectKind> kinds(kObjectKinds.begin(), kObjectKinds.end());
  kinds.push_back({128, "shrub", 3, "shrub", {200, 120, 200}, {0.5f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}, 0.3,
                   "a shrub's identifier"});
  ASSERT_NE(FindObjectKind(128, kinds), nullptr);
  EXPECT_STREQ(FindObjectKind(128, kinds)->name, "shrub");
  EXPECT_EQ(AllObjectKindBits(kinds), 252u);
  EXPECT_EQ(FindObjectKind(128), nullptr);
}

using WorldObjectsTest = WorldTest;

// One list, in creation order: the terrain, each tree's trunk and canopy, each rock; each geom
// with its identifier and its kind, and only canopies with a mark that follows their tree's.
TEST_F(WorldObjectsTest, TheListHoldsEveryGeomOnceInIdentifierOrder) {
  const World& w = world();
  ASSERT_EQ(w.objects.size(), 1 + 2 * w.trees.size() + w.rocks.size());
  EXPECT_EQ(static_cast<int>(w.objects.size()), dSpaceGetNumGeoms(w.space));
  for (std::size_t k = 0; k < w.objects.size(); ++k) {
    const WorldObject& object = w.objects[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(object.id, static_cast<int>(k) + 1);
    EXPECT_EQ(GeomId(w, object.geom), object.id);
    EXPECT_EQ(object.category, dGeomGetCategoryBits(object.geom));
    EXPECT_NE(FindObjectKind(object.category), nullptr);
  }
  EXPECT_EQ(w.objects[0].geom, w.terrain_mesh);
  for (std::size_t t = 0; t < w.trees.size(); ++t) {
    const WorldObject& trunk = w.objects[1 + 2 * t];
    const WorldObject& canopy = w.objects[2 + 2 * t];
    EXPECT_EQ(trunk.geom, w.trees[t].trunk);
    EXPECT_EQ(trunk.marked, nullptr);
    EXPECT_EQ(canopy.geom, w.trees[t].canopy);
    EXPECT_EQ(canopy.marked, &w.trees[t].canopy_hit);
  }
  for (std::size_t r = 0; r < w.rocks.size(); ++r) {
    EXPECT_EQ(w.objects[1 + 2 * w.trees.size() + r].geom, w.rocks[r].geom);
    EXPECT_EQ(w.objects[1 + 2 * w.trees.size() + r].marked, nullptr);
  }
}

TEST(WorldObjectsOwnTest, DestroyingAWorldEmptiesItsListAndItsSpace) {
  dInitODE2(0);
  {
    OwnWorld small(3, 2);
    ASSERT_EQ(small.world->objects.size(), 1u + 6u + 2u);
    DestroyWorld(small.world.get());
    EXPECT_TRUE(small.world->objects.empty());
    EXPECT_EQ(dSpaceGetNumGeoms(small.space), 0);
    EXPECT_EQ(small.world->terrain_mesh, nullptr);
    EXPECT_EQ(small.world->trees[0].canopy, nullptr);
  }
  dCloseODE();
}

}  // namespace
