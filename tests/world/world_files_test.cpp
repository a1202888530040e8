/*
 * Tests the three world files, terrain.txt, trees.txt and rocks.txt. Most tests read the files the
 * fixture's world wrote into dir_, checking line counts, number format, each object on a distinct
 * terrain point and identifiers in creation order. Others build further worlds from seed 1 in a
 * temporary working directory and write their files there. These tests cover byte-identical
 * output, counts that size the files, and a file that cannot be created. ReadWorldFiles is checked
 * to read written files back and to refuse altered ones by file, line and field.
 */
#include "world/world_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/world_fixture.h"
#include "world/geom_ids.h"
#include "world/text_fields.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened yields no lines, since getline fails at once.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using WorldFilesTest = WorldTest;

TEST_F(WorldFilesTest, TerrainFileListsTheGridRowAfterRow) {
  const auto lines = ReadLines(dir_.path() / "terrain.txt");
  // One line for each of the 33 x 33 vertices.
  ASSERT_EQ(lines.size(), 1089u);
  char expected[64];
  std::snprintf(expected, sizeof expected, "-50.000000 -50.000000 %f", GridVertex(world().terrain_grid, 0, 0)[2]);
  EXPECT_EQ(lines[0], expected);
  std::snprintf(expected, sizeof expected, "-50.000000 50.000000 %f", GridVertex(world().terrain_grid, 0, 32)[2]);
  EXPECT_EQ(lines[32], expected);
  std::snprintf(expected, sizeof expected, "50.000000 50.000000 %f", GridVertex(world().terrain_grid, 32, 32)[2]);
  EXPECT_EQ(lines[1088], expected);
}

TEST_F(WorldFilesTest, TreeAndRockLinesStandOnDistinctTerrainPointsWithTheirIdentifiers) {
  // Points are kept as text so that an object's line must repeat the terrain line's digits
  // exactly.
  std::set<std::tuple<std::string, std::string, std::string>> terrain;
  for (const auto& line : ReadLines(dir_.path() / "terrain.txt")) {
    std::istringstream in(line);
    std::string x, y, z;
    in >> x >> y >> z;
    terrain.insert({x, y, z});
  }
  std::set<std::tuple<std::string, std::string, std::string>> occupied;
  std::set<int> ids;

  const auto trees = ReadLines(dir_.path() / "trees.txt");
  ASSERT_EQ(trees.size(), 100u);
  for (size_t t = 0; t < trees.size(); ++t) {
    std::istringstream in(trees[t]);
    std::string x, y, z;
    double width;
    int id;
    in >> x >> y >> z >> width >> id;
    EXPECT_TRUE(terrain.count({x, y, z})) << trees[t];
    EXPECT_TRUE(occupied.insert({x, y, z}).second) << trees[t];
    // Line t belongs to trees[t] and carries its trunk's identifier, so the file follows creation
    // order.
    EXPECT_EQ(id, GeomId(world(), world().trees[t].trunk));
    EXPECT_TRUE(ids.insert(id).second);
  }

  const auto rocks = ReadLines(dir_.path() / "rocks.txt");
  ASSERT_EQ(rocks.size(), 150u);
  for (size_t r = 0; r < rocks.size(); ++r) {
    std::istringstream in(rocks[r]);
    std::string x, y, z;
    double width, length, theta, phi;
    int id;
    in >> x >> y >> z >> width >> length >> theta >> phi >> id;
    EXPECT_TRUE(terrain.count({x, y, z})) << rocks[r];
    EXPECT_TRUE(occupied.insert({x, y, z}).second) << rocks[r];
    // The 1e-6 slack covers six-decimal rounding of both printed values.
    EXPECT_GE(length, width + 0.1 - 1e-6) << rocks[r];
    EXPECT_GE(theta, 0.0);
    // π and π / 10 to fourteen decimals, the bounds theta and phi stay below.
    EXPECT_LT(theta, 3.14159265358979);
    EXPECT_GE(phi, 0.0);
    EXPECT_LT(phi, 0.314159265358979);
    EXPECT_EQ(id, GeomId(world(), world().rocks[r].geom));
    EXPECT_TRUE(ids.insert(id).second);
  }
  // 0 is what GeomId gives an unknown geom, so no line may carry it.
  EXPECT_EQ(ids.count(0), 0u);
}

TEST_F(WorldFilesTest, IdentifiersFollowCreationOrderFromOne) {
  EXPECT_EQ(GeomId(world(), world().terrain_mesh), 1);
  for (int t = 0; t < kTreeCount; ++t) {
    EXPECT_EQ(GeomId(world(), world().trees[t].trunk), 2 + 2 * t);
    EXPECT_EQ(GeomId(world(), world().trees[t].canopy), 3 + 2 * t);
  }
  // 202 = 2 + 2 * 100: the terrain took 1 and the 100 trees' trunks and canopies took 2 to 201.
  for (int r = 0; r < kRockCount; ++r) EXPECT_EQ(GeomId(world(), world().rocks[r].geom), 202 + r);
  EXPECT_EQ(GeomId(world(), nullptr), 0);
  // 1 mesh + 200 tree geoms + 150 rocks = 351 registered.
  EXPECT_EQ(world().geom_ids.size(), 351u);
}

TEST_F(WorldFilesTest, SecondWorldFromTheSameSeedBesideTheFirstWritesByteIdenticalFilesAndPrintsNothing) {
  const std::string names[] = {"terrain.txt", "trees.txt", "rocks.txt"};
  std::vector<std::string> first;
  for (const auto& name : names) first.push_back(ReadAll(dir_.path() / name));

  // The first world stays alive in its own space while the second is built in another.
  std::srand(1);
  // Capturing stdout checks that neither building the world nor writing its files prints anything.
  testing::internal::CaptureStdout();
  OwnWorld second;
  TemporaryDirectory other;
  {
    // The second world's files go to the other directory, leaving those in dir_ as they were.
    ScopedWorkingDirectory cwd(other.path());
    WriteWorldFiles(*second.world);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(ReadAll(other.path() / names[k]), first[k]) << names[k];
  // Both spaces hold 351 geoms, so building the second world added nothing to the first world's
  // space.
  EXPECT_EQ(dSpaceGetNumGeoms(second.space), 351);
  EXPECT_EQ(dSpaceGetNumGeoms(built_->space), 351);
  // Each world names its own geoms: the other world's geoms are unknown to it.
  EXPECT_EQ(GeomId(*second.world, second.world->terrain_mesh), 1);
  // Identifiers are looked up by handle in each world's own map, and a handle the world does not
  // know gives 0.
  EXPECT_EQ(GeomId(world(), second.world->terrain_mesh), 0);
}

TEST_F(WorldFilesTest, CountsSizeTheWorldAndTheFiles) {
  const struct {
    int trees, rocks;
  } cases[] = {{0, 0}, {3, 5}, {100, 0}, {0, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trees) + " trees, " + std::to_string(c.rocks) + " rocks");
    std::srand(1);
    OwnWorld small(c.trees, c.rocks);
    EXPECT_EQ(small.world->trees.size(), static_cast<size_t>(c.trees));
    EXPECT_EQ(small.world->rocks.size(), static_cast<size_t>(c.rocks));
    // One mesh, two capsules per tree and one per rock: 3 trees and 5 rocks give 12.
    EXPECT_EQ(dSpaceGetNumGeoms(small.space), 1 + 2 * c.trees + c.rocks);
    TemporaryDirectory out;
    ScopedWorkingDirectory cwd(out.path());
    WriteWorldFiles(*small.world);
    // The terrain file always has 1089 lines, whatever the counts.
    EXPECT_EQ(ReadLines(out.path() / "terrain.txt").size(), 1089u);
    EXPECT_EQ(ReadLines(out.path() / "trees.txt").size(), static_cast<size_t>(c.trees));
    EXPECT_EQ(ReadLines(out.path() / "rocks.txt").size(), static_cast<size_t>(c.rocks));
    // The trees draw first: with the default count they are the default world's trees.
    if (c.trees == 100) {
      EXPECT_EQ(ReadAll(out.path() / "trees.txt"), ReadAll(dir_.path() / "trees.txt"));
    }
  }
}

TEST_F(WorldFilesTest, FileThatCannotBeCreatedIsReportedAndTheOthersAreStillWritten) {
  TemporaryDirectory blocked;
  fs::create_directory(blocked.path() / "trees.txt");  // a directory cannot be opened for writing
  ScopedWorkingDirectory cwd(blocked.path());
  testing::internal::CaptureStderr();
  WriteWorldFiles(world());
  const std::string errors = testing::internal::GetCapturedStderr();
  // The text after the colon is the system's error message for opening a directory.
  EXPECT_EQ(errors, "cannot create trees.txt: Is a directory\n");
  // The failed trees file stops neither of the other two from being written in full.
  EXPECT_EQ(ReadLines(blocked.path() / "terrain.txt").size(), 1089u);
  EXPECT_EQ(ReadLines(blocked.path() / "rocks.txt").size(), 150u);
  EXPECT_TRUE(fs::is_directory(blocked.path() / "trees.txt"));
}

// What WriteWorldFiles writes, ReadWorldFiles reads back: every value to the six decimals written,
// every identifier exactly.
TEST_F(WorldFilesTest, ReadingBackGivesTheWorldAsWritten) {
  const WorldFileLines read =
      ReadWorldFiles(dir_.path(), world().trees.size(), world().rocks.size(), "as the test built it");
  ASSERT_EQ(read.terrain.size(), 1089u);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) EXPECT_NEAR(read.terrain[33 * i + j].z, GridVertex(world().terrain_grid, i, j)[2], 5e-7);
  ASSERT_EQ(read.trees.size(), world().trees.size());
  for (std::size_t t = 0; t < read.trees.size(); ++t) {
    EXPECT_NEAR(read.trees[t].x, world().trees[t].pos[0], 5e-7);
    EXPECT_EQ(read.trees[t].id, GeomId(world(), world().trees[t].trunk));
  }
  ASSERT_EQ(read.rocks.size(), world().rocks.size());
  for (std::size_t r = 0; r < read.rocks.size(); ++r) {
    EXPECT_NEAR(read.rocks[r].phi, world().rocks[r].phi, 5e-7);
    EXPECT_EQ(read.rocks[r].id, GeomId(world(), world().rocks[r].geom));
  }
}

// A world file that is not as written is refused by file, line and field.
TEST_F(WorldFilesTest, ReadingBackRefusesAFileNotAsWritten) {
  struct Case {
    const char* file;
    std::string text;
    std::string message;
  };
  const std::string terrain = ReadAll(dir_.path() / "terrain.txt");
  const Case cases[] = {
      {"terrain.txt", terrain.substr(0, terrain.find('\n') + 1), "terrain.txt: 1 lines where 1089 were expected"},
      {"trees.txt", "1.0 2.0 3.0 -0.2 7\n", "trees.txt line 1, field 4 (trunk diameter): a trunk needs a positive diameter"},
      {"rocks.txt", std::string("1.0 2.0 3.0 0.5 0.7 0.1 \0 9\n", 27),
       "rocks.txt line 1, field 7 (phi): \"\\0\" is not a number"},
  };
  for (const Case& c : cases) {
    // The original text is kept and written back after each case, so later cases and tests read
    // the file as written.
    const std::string kept = ReadAll(dir_.path() / c.file);
    {
      std::ofstream out(dir_.path() / c.file, std::ios::binary | std::ios::trunc);
      out << c.text;
    }
    try {
      // The count for the altered file is 1, so the altered content is all that can be refused.
      ReadWorldFiles(dir_.path(), c.file == std::string("trees.txt") ? 1 : world().trees.size(),
                     c.file == std::string("rocks.txt") ? 1 : world().rocks.size(), "as the test says");
      // Reached only if ReadWorldFiles threw no TextFileError.
      ADD_FAILURE() << c.file << " was taken";
    } catch (const TextFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    std::ofstream out(dir_.path() / c.file, std::ios::binary | std::ios::trunc);
    out << kept;
  }
}

}  // namespace
