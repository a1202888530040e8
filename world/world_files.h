// The world description files, written once at start into the working directory
// (or a folder given):
// "terrain.txt" (one line per grid vertex), "trees.txt" (one per tree) and "rocks.txt" (one per
// rock), numbers with "%f" and geom identifiers with "%d", separated by blanks; and read back
// from a run's folder by the programs that use a run offline.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct World;

// The height field of a terrain.txt line whose vertex has no height (a raster's no-data cell).
constexpr const char* kMissingHeightText = "none";

// A line of terrain.txt.
struct TerrainVertex {
  double x, y, z;
};

// A line of trees.txt: the vertex the tree stands on, the trunk's diameter and identifier.
struct TreeLine {
  double x, y, z;
  double trunk_width;
  int32_t id;
};

// A line of rocks.txt.
struct RockLine {
  double x, y, z;
  double width, length;  // diameter, extent tip to tip
  double theta, phi;     // heading and elevation of the long axis, radians
  int32_t id;
};

// The three files as read.
struct WorldFileLines {
  // terrain_rows * terrain_columns, row after row: the generated grid's 33 x 33, or a raster's.
  std::vector<TerrainVertex> terrain;
  int terrain_rows = 0;
  int terrain_columns = 0;
  // 1 per vertex, 1 where terrain.txt has no height (`none`; its z is 0); empty when none is missing.
  std::vector<uint8_t> terrain_missing;
  std::vector<TreeLine> trees;
  std::vector<RockLine> rocks;
};

// Writes the three files into `folder` (empty: the working directory). A file that cannot be
// created or written is reported on `messages` by its path and the reason, and skipped; the
// others are still written. Returns true when all three were written.
bool WriteWorldFiles(const World& world, const std::string& folder = {}, FILE* messages = stderr);

// Reads dir/terrain.txt, dir/trees.txt and dir/rocks.txt, the run having `trees` trees and
// `rocks` rocks (`whence` says who says so, for the message when a file holds another number).
// Checks each line's fields, the terrain's grid coordinates and the objects' sizes; a fault is a
// TextFileError (world/text_fields.h) naming the file, the line and the field.
//
// With `raster_grid`, terrain.txt is a raster's: any grid of 2 to kMaxRasterSide rows and columns,
// heights `none` allowed. Its shape comes from the coordinates: row i's vertices share one x, and
// column j's one y, so the columns are the lines before x first changes. Every row then has that
// many lines, x rising from row to row and y from column to column.
WorldFileLines ReadWorldFiles(const std::filesystem::path& dir, std::size_t trees, std::size_t rocks,
                              const std::string& whence, bool raster_grid = false);
// The names of a tree line's and a rock line's fields, for messages about them.
extern const char* const kTreeFields[5];
extern const char* const kRockFields[8];
