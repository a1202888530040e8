#include "world/world_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "world/geom_ids.h"
#include "world/world.h"

namespace {

FILE* CreateWorldFile(const char* name) {
  FILE* file = std::fopen(name, "w");
  if (file == nullptr) std::fprintf(stderr, "cannot create %s: %s\n", name, std::strerror(errno));
  return file;
}

bool CloseWorldFile(FILE* file, const char* name) {
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) {
    std::fprintf(stderr, "cannot write %s: %s\n", name, std::strerror(errno));
    return false;
  }
  return true;
}

bool WriteTerrainFile(const World& world) {
  FILE* file = CreateWorldFile("terrain.txt");
  if (file == nullptr) return false;
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      const double* v = world.terrain_grid[i][j];
      std::fprintf(file, "%f %f %f\n", v[0], v[1], v[2]);
    }
  return CloseWorldFile(file, "terrain.txt");
}

bool WriteTreesFile(const World& world) {
  FILE* file = CreateWorldFile("trees.txt");
  if (file == nullptr) return false;
  for (const Tree& tree : world.trees)
    std::fprintf(file, "%f %f %f %f %d\n", tree.pos[0], tree.pos[1], tree.pos[2], tree.trunk_width,
                 GeomId(world, tree.trunk));
  return CloseWorldFile(file, "trees.txt");
}

bool WriteRocksFile(const World& world) {
  FILE* file = CreateWorldFile("rocks.txt");
  if (file == nullptr) return false;
  for (const Rock& rock : world.rocks)
    std::fprintf(file, "%f %f %f %f %f %f %f %d\n", rock.pos[0], rock.pos[1], rock.pos[2], rock.width,
                 rock.length, rock.theta, rock.phi, GeomId(world, rock.geom));
  return CloseWorldFile(file, "rocks.txt");
}

}  // namespace

bool WriteWorldFiles(const World& world) {
  const bool terrain = WriteTerrainFile(world);
  const bool trees = WriteTreesFile(world);
  const bool rocks = WriteRocksFile(world);
  return terrain && trees && rocks;
}
