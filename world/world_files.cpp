/*
 * Writes a world's terrain, tree and rock lines to three text files, and reads such files back
 * into WorldFileLines, checking every line. The writers share a Place naming the folder and the
 * message stream, and each reports its own failure without stopping the others. Every read goes
 * through ReadWorldFile, which walks the lines, stops one line past the expected count, and hands
 * each line to a lambda that parses its fields and checks it against the lines already kept. A
 * raster terrain learns its shape while it is read, from where x first changes, and the whole grid
 * is checked once the file ends.
 */
#include "world/world_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "world/geom_ids.h"
#include "world/raster_terrain.h"
#include "world/terrain.h"
#include "world/text_fields.h"
#include "world/world.h"

// The calls to FailField below count fields from 1 in these lists, so 4 is the trunk diameter and
// 5 the rock's length.
const char* const kTreeFields[5] = {"x", "y", "z", "trunk diameter", "trunk identifier"};
const char* const kRockFields[8] = {"x", "y", "z", "diameter", "length", "theta", "phi", "rock identifier"};

namespace {

// Only three names: a raster's missing height is the word kMissingHeightText in the place of the
// third field.
const char* const kTerrainFields[] = {"x", "y", "height"};
// The longest line a world file can hold, its line feed included, with room to spare: the
// longest rock line is under 100 bytes, and a file whose line runs on is refused at that line.
constexpr std::size_t kLongestWorldLine = 1024;

// Lines of a world file; a file of the wrong length (with `at_most`, a longer one) is refused.
template <class ReadLine>
void ReadWorldFile(const std::filesystem::path& dir, const std::string& name, std::size_t lines,
                   const std::string& why_that_many, ReadLine&& read_line, bool at_most = false) {
  TextFile file;
  ReadTextFile(&file, dir, name);
  LineCursor cursor{&file};
  cursor.longest = kLongestWorldLine;
  std::string_view line;
  bool complete = false;
  std::size_t seen = 0;
  while (NextLine(&cursor, &line, &complete)) {
    // The count is tested before read_line, so the extra line is named by its own number and never
    // parsed; with at_most this is the only bound on the file.
    if (seen == lines) FailLine(file, cursor.number, "one line too many: " + why_that_many);
    read_line(file, cursor.number, line);
    ++seen;
  }
  // With at_most, a shorter file passes here and the caller checks its shape itself.
  if (seen != lines && !at_most)
    throw TextFileError(name + ": " + std::to_string(seen) + " lines where " + std::to_string(lines) +
                        " were expected (" + why_that_many + ")");
}

// Where a file goes and where its messages go.
struct Place {
  // Held by reference, so a Place must not outlive the folder string it was built from.
  const std::string& folder;
  FILE* messages;
};

std::string PathOf(const Place& place, const char* name) {
  // An empty folder leaves the bare name, which fopen takes relative to the working directory.
  return place.folder.empty() ? std::string(name) : place.folder + "/" + name;
}

FILE* CreateWorldFile(const Place& place, const char* name) {
  FILE* file = std::fopen(PathOf(place, name).c_str(), "w");
  if (file == nullptr)
    std::fprintf(place.messages, "cannot create %s: %s\n", PathOf(place, name).c_str(), std::strerror(errno));
  return file;
}

bool CloseWorldFile(const Place& place, FILE* file, const char* name) {
  // The error flag is read before fclose, since the stream cannot be asked afterwards; an earlier
  // write error and a failing close both count as failure.
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) {
    std::fprintf(place.messages, "cannot write %s: %s\n", PathOf(place, name).c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

bool WriteTerrainFile(const Place& place, const World& world) {
  FILE* file = CreateWorldFile(place, "terrain.txt");
  if (file == nullptr) return false;
  const TerrainGrid& grid = world.terrain_grid;
  for (std::size_t k = 0; k < VertexCount(grid); ++k) {
    const double* v = GridVertexAt(grid, k);
    // A missing vertex is written with the word in place of a height; only the raster reader looks
    // for that word.
    if (VertexMissing(grid, k))
      std::fprintf(file, "%f %f %s\n", v[0], v[1], kMissingHeightText);
    else
      std::fprintf(file, "%f %f %f\n", v[0], v[1], v[2]);
  }
  return CloseWorldFile(place, file, "terrain.txt");
}

bool WriteTreesFile(const Place& place, const World& world) {
  FILE* file = CreateWorldFile(place, "trees.txt");
  if (file == nullptr) return false;
  // The trunk's identifier stands for the whole tree; the canopy's is not written.
  for (const Tree& tree : world.trees)
    std::fprintf(file, "%f %f %f %f %d\n", tree.pos[0], tree.pos[1], tree.pos[2], tree.trunk_width,
                 GeomId(world, tree.trunk));
  return CloseWorldFile(place, file, "trees.txt");
}

bool WriteRocksFile(const Place& place, const World& world) {
  FILE* file = CreateWorldFile(place, "rocks.txt");
  if (file == nullptr) return false;
  for (const Rock& rock : world.rocks)
    std::fprintf(file, "%f %f %f %f %f %f %f %d\n", rock.pos[0], rock.pos[1], rock.pos[2], rock.width,
                 rock.length, rock.theta, rock.phi, GeomId(world, rock.geom));
  return CloseWorldFile(place, file, "rocks.txt");
}

}  // namespace

bool WriteWorldFiles(const World& world, const std::string& folder, FILE* messages) {
  const Place place{folder, messages};
  // Three separate statements, so that a failed file does not stop the next one from being
  // written, as && would.
  const bool terrain = WriteTerrainFile(place, world);
  const bool trees = WriteTreesFile(place, world);
  const bool rocks = WriteRocksFile(place, world);
  return terrain && trees && rocks;
}

namespace {

// A raster's terrain.txt: its shape from the coordinates (see ReadWorldFiles).
void ReadRasterGrid(const std::filesystem::path& dir, WorldFileLines* world) {
  // An upper bound only: the file is read with at_most, and its true shape is checked after the
  // last line.
  constexpr std::size_t kMostLines = static_cast<std::size_t>(kMaxRasterSide) * kMaxRasterSide;
  bool any_missing = false;
  // One flag per vertex, kept only if some vertex lacks a height, so an all-present grid leaves
  // terrain_missing empty.
  std::vector<uint8_t> missing;
  ReadWorldFile(dir, "terrain.txt", kMostLines,
                "a raster's grid has at most " + std::to_string(kMaxRasterSide) + " x " +
                    std::to_string(kMaxRasterSide) + " vertices",
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kTerrainFields, 3, ' ');
                  // z starts at 0 and stays 0 for a missing height.
                  TerrainVertex v{ReadReal(&r), ReadReal(&r), 0};
                  const bool none = ReadWord(&r, kMissingHeightText);
                  if (!none) v.z = ReadReal(&r);
                  EndFields(r);
                  // k is the index this vertex will take.
                  const std::size_t k = world->terrain.size();
                  const int columns = world->terrain_columns;
                  // Row 0 is closed by the first vertex whose x differs from the first vertex's:
                  // with x 0, 0, 0 and then 1, k is 3 and the grid has 3 columns.
                  if (columns == 0 && k > 0 && v.x != world->terrain[0].x) {
                    // The first line of row 1: row 0 held the columns.
                    world->terrain_columns = static_cast<int>(k);
                    if (k < 2 || k > static_cast<std::size_t>(kMaxRasterSide))
                      FailField(r, 1, "row 0 of the grid has " + std::to_string(k) + " vertices, not 2 to " +
                                          std::to_string(kMaxRasterSide));
                  }
                  // Still in row 0, a vertex at index kMaxRasterSide would make the row one too
                  // long, so it is refused before the column count is ever fixed.
                  if (world->terrain_columns == 0 && k >= static_cast<std::size_t>(kMaxRasterSide))
                    FailField(r, 1, "row 0 of the grid runs on past " + std::to_string(kMaxRasterSide) +
                                        " vertices (a row's vertices share one x)");
                  const std::size_t c = static_cast<std::size_t>(world->terrain_columns);
                  // The column count is re-read after the update above, so the first vertex of row
                  // 1 is already checked here; until row 0 closes, only the rise of its y is
                  // checked.
                  if (c > 0) {
                    const TerrainVertex& row_start = world->terrain[k - k % c];
                    const TerrainVertex& above = world->terrain[k % c];
                    // With 3 columns, k = 6 starts row 2, and its x must exceed that of vertex 3,
                    // the first of row 1.
                    if (k % c == 0 && !(v.x > world->terrain[k - c].x))
                      FailField(r, 1, "row " + std::to_string(k / c) + " starts at x " + std::to_string(v.x) +
                                          ", not east of row " + std::to_string(k / c - 1) + "'s x " +
                                          std::to_string(world->terrain[k - c].x));
                    if (k % c != 0 && v.x != row_start.x)
                      FailField(r, 1, "the vertex of row " + std::to_string(k / c) + " has x " +
                                          std::to_string(row_start.x) + " (the row's first line)");
                    // Every y must equal the y of its column in row 0; since row 0's y rise
                    // strictly, every row's y rise too.
                    if (k >= c && v.y != above.y)
                      FailField(r, 2, "the vertex of column " + std::to_string(k % c) + " has y " +
                                          std::to_string(above.y) + " (row 0's)");
                  } else if (k > 0 && !(v.y > world->terrain[k - 1].y)) {
                    FailField(r, 2, std::to_string(v.y) + " is not north of the line before's y " +
                                        std::to_string(world->terrain[k - 1].y) + " (columns run south to north)");
                  }
                  // missing stays parallel to terrain, one entry per vertex.
                  world->terrain.push_back(v);
                  missing.push_back(none ? 1 : 0);
                  any_missing = any_missing || none;
                },
                true);
  const std::size_t lines = world->terrain.size();
  const std::size_t c = static_cast<std::size_t>(world->terrain_columns);
  // A column count of 0 means x never changed (a single row, or an empty file); a remainder means
  // a short last row. The row check is needed because the line bound alone allows up to
  // kMaxRasterSide squared over 2 rows.
  if (c == 0 || lines % c != 0 || lines / c > static_cast<std::size_t>(kMaxRasterSide))
    throw TextFileError("terrain.txt: " + std::to_string(lines) + " lines are no grid of 2 to " +
                        std::to_string(kMaxRasterSide) + " rows" +
                        (c > 0 ? " of " + std::to_string(c) + " vertices (row 0's)" : std::string(" (one row only)")));
  // At least 2 rows here, since the column count is only fixed when row 1 begins.
  world->terrain_rows = static_cast<int>(lines / c);
  if (any_missing) world->terrain_missing = std::move(missing);
}

}  // namespace

// The first fault throws, so a caller never gets a partly checked world.
WorldFileLines ReadWorldFiles(const std::filesystem::path& dir, std::size_t trees, std::size_t rocks,
                              const std::string& whence, bool raster_grid) {
  WorldFileLines world;
  if (raster_grid) {
    ReadRasterGrid(dir, &world);
  } else {
    world.terrain_rows = world.terrain_columns = kGridSize;
    world.terrain.reserve(kTerrainVertexCount);
    // Row-major with x by row: vertex k = 34 is row 1, column 1, and must lie at
    // GridCoordinate(1), GridCoordinate(1). The comparison is exact, so the coordinates must read
    // back exactly as GridCoordinate gives them.
    ReadWorldFile(dir, "terrain.txt", kTerrainVertexCount, "one per vertex of the 33 x 33 grid",
                  [&](const TextFile& file, long number, std::string_view line) {
                    FieldReader r = StartFields(file, number, line, kTerrainFields, 3, ' ');
                    TerrainVertex v{ReadReal(&r), ReadReal(&r), ReadReal(&r)};
                    EndFields(r);
                    const int k = static_cast<int>(world.terrain.size());
                    if (v.x != GridCoordinate(k / kGridSize))
                      FailField(r, 1, "the vertex of row " + std::to_string(k / kGridSize) + " has x " +
                                          std::to_string(static_cast<int>(GridCoordinate(k / kGridSize))));
                    if (v.y != GridCoordinate(k % kGridSize))
                      FailField(r, 2, "the vertex of column " + std::to_string(k % kGridSize) + " has y " +
                                          std::to_string(static_cast<int>(GridCoordinate(k % kGridSize))));
                    world.terrain.push_back(v);
                  });
  }
  // The tree count must match exactly, and whence names who set that count in the message.
  ReadWorldFile(dir, "trees.txt", trees, std::to_string(trees) + " trees, " + whence,
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kTreeFields, 5, ' ');
                  TreeLine t{ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadInt(&r)};
                  EndFields(r);
                  // The negated form fails for NaN as well as for zero and negative widths.
                  if (!(t.trunk_width > 0)) FailField(r, 4, "a trunk needs a positive diameter");
                  world.trees.push_back(t);
                });
  ReadWorldFile(dir, "rocks.txt", rocks, std::to_string(rocks) + " rocks, " + whence,
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kRockFields, 8, ' ');
                  RockLine k{ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadReal(&r),
                             ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadInt(&r)};
                  EndFields(r);
                  if (!(k.width > 0)) FailField(r, 4, "a rock needs a positive diameter");
                  // A length equal to the width passes.
                  if (!(k.length >= k.width)) FailField(r, 5, "a rock is at least as long as it is wide");
                  world.rocks.push_back(k);
                });
  return world;
}
