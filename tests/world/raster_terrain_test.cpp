#include "world/raster_terrain.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/world_fixture.h"
#include "world/world.h"

namespace {

// An ESRI ASCII grid of the given lines (northernmost first), cells 2 wide, its lower-left
// corner at (1000, 2000), no-data -9999.
std::string AsciiGrid(int columns, int rows, const std::string& body) {
  return "ncols " + std::to_string(columns) + "\nnrows " + std::to_string(rows) +
         "\nxllcorner 1000\nyllcorner 2000\ncellsize 2\nNODATA_value -9999\n" + body;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// 4 columns x 3 lines; the line "north" is the first. The cell at column 1 of the middle line is
// no-data.
constexpr const char* kSmallBody =
    "1 2 3 4\n"
    "5 -9999 7 8\n"
    "9 10 11 12\n";

class RasterTerrainTest : public ::testing::Test {
 protected:
  void SetUp() override { dInitODE2(0); }
  void TearDown() override { dCloseODE(); }
  // The small grid of kSmallBody, written as an ASCII grid and read back.
  void ReadSmallRaster(RasterTerrain* raster) {
    const auto file = dir_.path() / "small.asc";
    WriteText(file, AsciiGrid(4, 3, kSmallBody));
    std::string error;
    ASSERT_TRUE(ReadRasterTerrain(file.string(), raster, &error)) << error;
  }
  TemporaryDirectory dir_;
};

TEST_F(RasterTerrainTest, CellCentresAreVerticesAboutTheRastersCentreRowsEastColumnsNorth) {
  RasterTerrain raster;
  ASSERT_NO_FATAL_FAILURE(ReadSmallRaster(&raster));
  const TerrainGrid& grid = raster.grid;
  ASSERT_EQ(grid.rows, 4);     // along x: the raster's columns
  ASSERT_EQ(grid.columns, 3);  // along y: the raster's lines, south first
  // Extent [1000, 1008] x [2000, 2006]: centre (1004, 2003).
  EXPECT_EQ(raster.offset[0], 1004);
  EXPECT_EQ(raster.offset[1], 2003);
  EXPECT_EQ(raster.offset[2], 0);
  EXPECT_TRUE(raster.crs_wkt.empty());
  // Vertex (row i, column j) is the cell of raster column i, line 2 - j.
  const struct {
    int i, j;
    double x, y, z;
  } cases[] = {{0, 0, -3, -2, 9}, {3, 0, 3, -2, 12}, {0, 2, -3, 2, 1}, {3, 2, 3, 2, 4}, {2, 1, 1, 0, 7}};
  for (const auto& c : cases) {
    const double* v = GridVertex(grid, c.i, c.j);
    EXPECT_EQ(v[0], c.x) << c.i << "," << c.j;
    EXPECT_EQ(v[1], c.y) << c.i << "," << c.j;
    EXPECT_EQ(v[2], c.z) << c.i << "," << c.j;
  }
  EXPECT_TRUE(VertexMissing(grid, VertexIndex(grid, 1, 1)));
  EXPECT_EQ(PresentVertexCount(grid), 11u);
  EXPECT_EQ(raster.highest, 12);
}

// Rays straight down: through the no-data vertex's triangles they pass; elsewhere they meet the
// split rule's triangles at the interpolated height.
TEST_F(RasterTerrainTest, RaysPassWhereTrianglesWouldTouchANoDataVertexAndHitElsewhere) {
  RasterTerrain raster;
  ASSERT_NO_FATAL_FAILURE(ReadSmallRaster(&raster));
  dSpaceID space = dSimpleSpaceCreate(nullptr);
  auto world = std::make_unique<World>();
  BuildRasterTerrain(world.get(), space, raster.grid);
  // 6 cells of 2 triangles; the missing vertex (1, 1) is a corner of 4 cells, each split along a
  // diagonal through it (the checkerboard's diagonals meet at vertices with i + j even), so all 8
  // of their triangles go.
  EXPECT_EQ(TriangleCount(world->terrain_grid), 12u - 8u);
  const struct {
    double x, y;
    bool hit;
    double z;
  } cases[] = {
      {-1, 0, false, 0},    // on the missing vertex
      {-1.5, -1.5, false, 0},  // cell (0, 0), next to it
      {-0.5, 0.5, false, 0},   // cell (1, 1)
      {2.5, 1.5, true, 0},     // cell (2, 1), no corner missing
      {2.0, -1.0, true, 0},    // cell (2, 0)
  };
  for (const auto& c : cases) {
    dGeomID ray = dCreateRay(nullptr, 100.0);
    dGeomRaySet(ray, c.x, c.y, 50.0, 0, 0, -1);
    dContactGeom contact[4];
    const int n = dCollide(ray, world->terrain_mesh, 4, contact, sizeof(dContactGeom));
    EXPECT_EQ(n > 0, c.hit) << "at " << c.x << ", " << c.y;
    dGeomDestroy(ray);
  }
  // Where a ray hits, it meets the plane of the split rule's triangle: cell (2, 1) has i + j odd,
  // so it splits along (3, 1)-(2, 2); (2.5, 1.5) lies in its lower-left triangle (2,1),(3,1),(2,2).
  {
    dGeomID ray = dCreateRay(nullptr, 100.0);
    dGeomRaySet(ray, 2.5, 1.5, 50.0, 0, 0, -1);
    dContactGeom contact[4];
    ASSERT_GT(dCollide(ray, world->terrain_mesh, 4, contact, sizeof(dContactGeom)), 0);
    const double z21 = 7, z31 = 8, z22 = 3;  // (x 1, y 0), (x 3, y 0), (x 1, y 2)
    const double u = (2.5 - 1) / 2, v = (1.5 - 0) / 2;
    EXPECT_NEAR(contact[0].pos[2], z21 + u * (z31 - z21) + v * (z22 - z21), 1e-9);
    dGeomDestroy(ray);
  }
  DestroyWorld(world.get());
  dSpaceDestroy(space);
}

TEST_F(RasterTerrainTest, UnusableRastersAreRefusedNamingTheFileAndTheReason) {
  // A virtual raster of no source: GDAL gives its size without any cell stored.
  WriteText(dir_.path() / "big.vrt",
            "<VRTDataset rasterXSize=\"4097\" rasterYSize=\"2\"><VRTRasterBand dataType=\"Float32\" band=\"1\"/>"
            "</VRTDataset>\n");
  WriteText(dir_.path() / "thin.asc", AsciiGrid(5, 1, "1 2 3 4 5\n"));
  WriteText(dir_.path() / "empty.asc", AsciiGrid(2, 2, "-9999 -9999\n-9999 1\n"));
  WriteText(dir_.path() / "text.asc", "these are not heights\n");
  WriteText(dir_.path() / "ok.asc", AsciiGrid(2, 2, "1 2\n3 4\n"));
  WriteText(dir_.path() / "rotated.vrt",
            "<VRTDataset rasterXSize=\"2\" rasterYSize=\"2\"><GeoTransform>0, 1, 0.5, 0, 0.2, -1</GeoTransform>"
            "<VRTRasterBand dataType=\"Float32\" band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"1\">ok.asc"
            "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n");
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"absent.tif", "cannot read the raster: "},
      {"text.asc", "cannot read the raster: "},
      {"big.vrt", "the raster is 4097 x 2 cells; at most 4096 x 4096 are read"},
      {"thin.asc", "the raster is 5 x 1 cells; at least 2 x 2"},
      {"empty.asc", "no triangle"},
      {"rotated.vrt", "rotated or sheared"},
  };
  for (const auto& c : cases) {
    const std::string file = (dir_.path() / c.name).string();
    RasterTerrain raster;
    std::string error;
    EXPECT_FALSE(ReadRasterTerrain(file, &raster, &error)) << c.name;
    EXPECT_EQ(error.rfind("-terrain " + file + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  // GDAL's own reason follows for a file it cannot open.
  RasterTerrain raster;
  std::string error;
  ReadRasterTerrain((dir_.path() / "absent.tif").string(), &raster, &error);
  EXPECT_GT(error.size(), std::string("-terrain " + (dir_.path() / "absent.tif").string() + ": cannot read the raster: ").size());
}

TEST_F(RasterTerrainTest, TreesAndRocksStandOnVerticesWithHeightsOnly) {
  RasterTerrain raster;
  ASSERT_NO_FATAL_FAILURE(ReadSmallRaster(&raster));
  dSpaceID space = dSimpleSpaceCreate(nullptr);
  auto world = std::make_unique<World>();
  BuildRasterTerrain(world.get(), space, raster.grid);
  std::srand(5);
  // Every vertex with a height taken: the missing one never is.
  PlaceTreesAndRocks(world.get(), 6, 5);
  for (const Tree& tree : world->trees) EXPECT_FALSE(tree.pos[0] == -1 && tree.pos[1] == 0);
  for (const Rock& rock : world->rocks) EXPECT_FALSE(rock.pos[0] == -1 && rock.pos[1] == 0);
  DestroyWorld(world.get());
  auto crowded = std::make_unique<World>();
  BuildRasterTerrain(crowded.get(), space, raster.grid);
  EXPECT_THROW(PlaceTreesAndRocks(crowded.get(), 6, 6), std::invalid_argument);
  DestroyWorld(crowded.get());
  dSpaceDestroy(space);
}

TEST_F(RasterTerrainTest, HighestHeightNearLooksOnlyWithinTheRadius) {
  RasterTerrain raster;
  ASSERT_NO_FATAL_FAILURE(ReadSmallRaster(&raster));
  EXPECT_EQ(HighestHeightNear(raster.grid, -3, -2, 0.5), 9);
  EXPECT_EQ(HighestHeightNear(raster.grid, -3, -2, 2.1), 10);  // (-1, -2); (-1, 0) is missing
  EXPECT_EQ(HighestHeightNear(raster.grid, 0, 0, 100), 12);
  EXPECT_TRUE(std::isinf(HighestHeightNear(raster.grid, 50, 50, 1)));
}

}  // namespace
