/*
 * Turns a raster file into a terrain grid centred on the origin. The GDAL reader lives in a
 * separate module that is found and loaded on the first call, then kept for the process.
 * ReadRasterTerrain calls it and records the raster's centre as an offset. It lays the cells out
 * so rows run west to east and columns south to north, whatever the geotransform's signs, and
 * marks cells without heights as missing. BuildRasterTerrain then hands the grid to the world's
 * terrain mesh.
 */
#include "world/raster_terrain.h"

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "world/raster_file.h"
#include "world/terrain_mesh.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// Where the reader module may be: beside the running program, beside the library or module that
// holds this code (the Python module), then where the build put it.
std::vector<fs::path> RasterReaderPlaces() {
  std::vector<fs::path> places;
  std::error_code error;
  // On failure, such as no /proc, the error code is set and this place is skipped.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) places.push_back(program.parent_path() / kRasterFileModule);
  Dl_info info;
  // dladdr on a function of this code names the file it was loaded from, which is the program
  // itself or the shared library holding it.
  if (dladdr(reinterpret_cast<void*>(&ReadRasterTerrain), &info) != 0 && info.dli_fname != nullptr &&
      fs::path(info.dli_fname).has_parent_path())
    places.push_back(fs::path(info.dli_fname).parent_path() / kRasterFileModule);
  places.push_back(ZORVIK_RASTER_FILE_MODULE);
  return places;
}

// The module's reader, loaded on the first raster and kept for the rest of the process; null, with
// the reason in *error, when it cannot be loaded.
ReadRasterFileFunction LoadRasterReader(std::string* error) {
  static std::once_flag once;
  static ReadRasterFileFunction read = nullptr;
  static std::string failure;
  // All three statics are set only inside call_once, so every later call returns the same reader
  // or the same failure without searching again.
  std::call_once(once, [] {
    for (const fs::path& place : RasterReaderPlaces()) {
      std::error_code missing;
      // Places that do not exist are skipped, but the first one that exists is the only one tried:
      // if loading it or finding the entry point fails, no later place is tried.
      if (!fs::exists(place, missing)) continue;
      // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than
      // mid-read; RTLD_LOCAL keeps the module's symbols from resolving other loaded code. The
      // handle is never closed, so read stays valid for the process.
      void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module == nullptr) {
        const char* reason = dlerror();
        failure = reason != nullptr ? reason : place.string();
        return;
      }
      read = reinterpret_cast<ReadRasterFileFunction>(dlsym(module, kRasterFileEntryPoint));
      if (read == nullptr) failure = place.string() + " has no " + kRasterFileEntryPoint;
      return;
    }
    failure = std::string(kRasterFileModule) + " is neither beside the program nor at " + ZORVIK_RASTER_FILE_MODULE;
  });
  if (read == nullptr) *error = failure;
  return read;
}

}  // namespace

bool ReadRasterTerrain(const std::string& file, RasterTerrain* raster, std::string* error) {
  std::string failure;
  const ReadRasterFileFunction read = LoadRasterReader(&failure);
  if (read == nullptr) {
    *error = "-terrain " + file + ": cannot load the raster reader: " + failure;
    return false;
  }
  RasterFile cells;
  if (!read(file.c_str(), &cells, error)) return false;
  const int width = cells.width, height = cells.height;
  const double* gt = cells.geotransform;
  raster->file = file;
  raster->crs_wkt = std::move(cells.crs_wkt);
  // The offset is the raster's centre in its own coordinates. With gt[0] 1000, gt[1] 2 and width
  // 100, x is 1100; with gt[3] 5000, gt[5] -2 and height 50, y is 4950.
  raster->offset[0] = gt[0] + gt[1] * width / 2.0;
  raster->offset[1] = gt[3] + gt[5] * height / 2.0;
  raster->offset[2] = 0;
  TerrainGrid& grid = raster->grid;
  // Rows run along x (west to east), columns along y (south to north).
  ResizeTerrainGrid(&grid, width, height);
  grid.missing.assign(VertexCount(grid), 0);
  bool any_missing = false;
  raster->highest = -std::numeric_limits<double>::infinity();
  for (int pixel_line = 0; pixel_line < height; ++pixel_line) {
    const double* line = cells.values.data() + static_cast<std::size_t>(pixel_line) * static_cast<std::size_t>(width);
    const double y = gt[5] * (pixel_line + 0.5 - height / 2.0);
    const int column = gt[5] < 0 ? height - 1 - pixel_line : pixel_line;
    for (int pixel = 0; pixel < width; ++pixel) {
      // Likewise, a negative cell width reverses pixels, so rows always run west to east.
      const int row = gt[1] > 0 ? pixel : width - 1 - pixel;
      double* v = GridVertex(grid, row, column);
      v[0] = gt[1] * (pixel + 0.5 - width / 2.0);
      v[1] = y;
      const double z = line[pixel];
      // NaN, the no-data value and infinities all count as missing; such a vertex gets height 0
      // and does not raise highest.
      if (std::isnan(z) || (cells.has_no_data && z == cells.no_data) || !std::isfinite(z)) {
        grid.missing[VertexIndex(grid, row, column)] = 1;
        any_missing = true;
        v[2] = 0;
      } else {
        v[2] = z;
        raster->highest = std::max(raster->highest, z);
      }
    }
  }
  // The mask is kept only when some cell lacks a height.
  if (!any_missing) grid.missing.clear();
  // Triangles are filled here only to learn whether any exist; the indices are then dropped and
  // their memory freed.
  FillGridTriangles(&grid);
  const bool has_triangles = !grid.indices.empty();
  grid.indices.clear();
  grid.indices.shrink_to_fit();
  if (!has_triangles) {
    *error = "-terrain " + file + ": the raster has no three neighbouring cells with heights, so no triangle";
    return false;
  }
  return true;
}

// Sets the world's space and terrain grid before BuildTerrainMesh, which reads the world.
void BuildRasterTerrain(World* world, dSpaceID space, TerrainGrid grid) {
  world->space = space;
  world->terrain_grid = std::move(grid);
  BuildTerrainMesh(world);
}

// Scans every vertex, skipping missing ones, by horizontal distance only. It returns minus
// infinity when no vertex with a height lies within radius: for radius 1, a vertex at (1, 1) from
// (0, 0) lies at about 1.41 and is not counted.
double HighestHeightNear(const TerrainGrid& grid, double x, double y, double radius) {
  double highest = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < VertexCount(grid); ++k) {
    if (VertexMissing(grid, k)) continue;
    const double* v = GridVertexAt(grid, k);
    if (std::hypot(v[0] - x, v[1] - y) <= radius) highest = std::max(highest, v[2]);
  }
  return highest;
}
