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
  std::vector<TerrainVertex> terrain;  // kGridSize * kGridSize, row after row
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
WorldFileLines ReadWorldFiles(const std::filesystem::path& dir, std::size_t trees, std::size_t rocks,
                              const std::string& whence);
// The names of a tree line's and a rock line's fields, for messages about them.
extern const char* const kTreeFields[5];
extern const char* const kRockFields[8];
