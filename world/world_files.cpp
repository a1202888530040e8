#include "world/world_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "world/geom_ids.h"
#include "world/terrain.h"
#include "world/text_fields.h"
#include "world/world.h"

const char* const kTreeFields[5] = {"x", "y", "z", "trunk diameter", "trunk identifier"};
const char* const kRockFields[8] = {"x", "y", "z", "diameter", "length", "theta", "phi", "rock identifier"};

namespace {

const char* const kTerrainFields[] = {"x", "y", "height"};
// The longest line a world file can hold, its line feed included, with room to spare: the
// longest rock line is under 100 bytes, and a file whose line runs on is refused at that line.
constexpr std::size_t kLongestWorldLine = 1024;

// Lines of a world file; a file of the wrong length is refused.
template <class ReadLine>
void ReadWorldFile(const std::filesystem::path& dir, const std::string& name, std::size_t lines,
                   const std::string& why_that_many, ReadLine&& read_line) {
  TextFile file;
  ReadTextFile(&file, dir, name);
  LineCursor cursor{&file};
  cursor.longest = kLongestWorldLine;
  std::string_view line;
  bool complete = false;
  std::size_t seen = 0;
  while (NextLine(&cursor, &line, &complete)) {
    if (seen == lines) FailLine(file, cursor.number, "one line too many: " + why_that_many);
    read_line(file, cursor.number, line);
    ++seen;
  }
  if (seen != lines)
    throw TextFileError(name + ": " + std::to_string(seen) + " lines where " + std::to_string(lines) +
                        " were expected (" + why_that_many + ")");
}

// Where a file goes and where its messages go.
struct Place {
  const std::string& folder;
  FILE* messages;
};

std::string PathOf(const Place& place, const char* name) {
  return place.folder.empty() ? std::string(name) : place.folder + "/" + name;
}

FILE* CreateWorldFile(const Place& place, const char* name) {
  FILE* file = std::fopen(PathOf(place, name).c_str(), "w");
  if (file == nullptr)
    std::fprintf(place.messages, "cannot create %s: %s\n", PathOf(place, name).c_str(), std::strerror(errno));
  return file;
}

bool CloseWorldFile(const Place& place, FILE* file, const char* name) {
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
  const bool terrain = WriteTerrainFile(place, world);
  const bool trees = WriteTreesFile(place, world);
  const bool rocks = WriteRocksFile(place, world);
  return terrain && trees && rocks;
}

WorldFileLines ReadWorldFiles(const std::filesystem::path& dir, std::size_t trees, std::size_t rocks,
                              const std::string& whence) {
  WorldFileLines world;
  world.terrain.reserve(kTerrainVertexCount);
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
  ReadWorldFile(dir, "trees.txt", trees, std::to_string(trees) + " trees, " + whence,
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kTreeFields, 5, ' ');
                  TreeLine t{ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadInt(&r)};
                  EndFields(r);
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
                  if (!(k.length >= k.width)) FailField(r, 5, "a rock is at least as long as it is wide");
                  world.rocks.push_back(k);
                });
  return world;
}
