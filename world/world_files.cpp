#include "world/world_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "world/geom_ids.h"
#include "world/world.h"

namespace {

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
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      const double* v = world.terrain_grid[i][j];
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
