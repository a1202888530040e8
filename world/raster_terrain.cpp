#include "world/raster_terrain.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "world/terrain_mesh.h"
#include "world/world.h"

namespace {

// GDAL's last message, or a fallback when it left none.
std::string GdalReason(const char* fallback) {
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && message[0] != '\0' ? std::string(message) : std::string(fallback);
}

void RegisterDrivers() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// Closes the dataset and restores GDAL's error handler whichever way the read ends.
struct OpenRaster {
  GDALDatasetH dataset = nullptr;
  OpenRaster() { CPLPushErrorHandler(CPLQuietErrorHandler); }
  ~OpenRaster() {
    if (dataset != nullptr) GDALClose(dataset);
    CPLPopErrorHandler();
  }
};

std::string CoordinateSystemWkt(GDALDatasetH dataset) {
  OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset);
  if (srs == nullptr) return {};
  char* wkt = nullptr;
  const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  std::string text;
  if (OSRExportToWktEx(srs, &wkt, options) == OGRERR_NONE && wkt != nullptr) text = wkt;
  CPLFree(wkt);
  return text;
}

}  // namespace

bool ReadRasterTerrain(const std::string& file, RasterTerrain* raster, std::string* error) {
  RegisterDrivers();
  OpenRaster open;
  CPLErrorReset();
  open.dataset = GDALOpen(file.c_str(), GA_ReadOnly);
  if (open.dataset == nullptr) {
    *error = "-terrain " + file + ": cannot read the raster: " + GdalReason("not a raster GDAL reads");
    return false;
  }
  const int width = GDALGetRasterXSize(open.dataset), height = GDALGetRasterYSize(open.dataset);
  if (GDALGetRasterCount(open.dataset) < 1) {
    *error = "-terrain " + file + ": the raster has no band of heights";
    return false;
  }
  if (width > kMaxRasterSide || height > kMaxRasterSide) {
    *error = "-terrain " + file + ": the raster is " + std::to_string(width) + " x " + std::to_string(height) +
             " cells; at most " + std::to_string(kMaxRasterSide) + " x " + std::to_string(kMaxRasterSide) +
             " are read";
    return false;
  }
  if (width < 2 || height < 2) {
    *error = "-terrain " + file + ": the raster is " + std::to_string(width) + " x " + std::to_string(height) +
             " cells; at least 2 x 2 make a triangle";
    return false;
  }
  // A raster without a geotransform has cells one unit wide, its first line the northernmost.
  double gt[6] = {0, 1, 0, 0, 0, -1};
  if (GDALGetGeoTransform(open.dataset, gt) != CE_None) {
    gt[0] = 0, gt[1] = 1, gt[2] = 0, gt[3] = 0, gt[4] = 0, gt[5] = -1;
  }
  if (gt[2] != 0 || gt[4] != 0 || gt[1] == 0 || gt[5] == 0) {
    *error = "-terrain " + file +
             ": the raster is rotated or sheared (its geotransform has terms " + std::to_string(gt[2]) + " and " +
             std::to_string(gt[4]) + "); only north-up rasters are read";
    return false;
  }

  GDALRasterBandH band = GDALGetRasterBand(open.dataset, 1);
  int has_no_data = 0;
  const double no_data = GDALGetRasterNoDataValue(band, &has_no_data);

  raster->file = file;
  raster->crs_wkt = CoordinateSystemWkt(open.dataset);
  raster->offset[0] = gt[0] + gt[1] * width / 2.0;
  raster->offset[1] = gt[3] + gt[5] * height / 2.0;
  raster->offset[2] = 0;
  TerrainGrid& grid = raster->grid;
  // Rows run along x (west to east), columns along y (south to north).
  ResizeTerrainGrid(&grid, width, height);
  grid.missing.assign(VertexCount(grid), 0);
  bool any_missing = false;
  raster->highest = -std::numeric_limits<double>::infinity();
  std::vector<double> line(static_cast<std::size_t>(width));
  for (int pixel_line = 0; pixel_line < height; ++pixel_line) {
    if (GDALRasterIO(band, GF_Read, 0, pixel_line, width, 1, line.data(), width, 1, GDT_Float64, 0, 0) != CE_None) {
      *error = "-terrain " + file + ": cannot read line " + std::to_string(pixel_line + 1) + " of the raster: " +
               GdalReason("read failed");
      return false;
    }
    const double y = gt[5] * (pixel_line + 0.5 - height / 2.0);
    const int column = gt[5] < 0 ? height - 1 - pixel_line : pixel_line;
    for (int pixel = 0; pixel < width; ++pixel) {
      const int row = gt[1] > 0 ? pixel : width - 1 - pixel;
      double* v = GridVertex(grid, row, column);
      v[0] = gt[1] * (pixel + 0.5 - width / 2.0);
      v[1] = y;
      const double z = line[static_cast<std::size_t>(pixel)];
      if (std::isnan(z) || (has_no_data != 0 && z == no_data) || !std::isfinite(z)) {
        grid.missing[VertexIndex(grid, row, column)] = 1;
        any_missing = true;
        v[2] = 0;
      } else {
        v[2] = z;
        raster->highest = std::max(raster->highest, z);
      }
    }
  }
  if (!any_missing) grid.missing.clear();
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

void BuildRasterTerrain(World* world, dSpaceID space, TerrainGrid grid) {
  world->space = space;
  world->terrain_grid = std::move(grid);
  BuildTerrainMesh(world);
}

double HighestHeightNear(const TerrainGrid& grid, double x, double y, double radius) {
  double highest = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < VertexCount(grid); ++k) {
    if (VertexMissing(grid, k)) continue;
    const double* v = GridVertexAt(grid, k);
    if (std::hypot(v[0] - x, v[1] - y) <= radius) highest = std::max(highest, v[2]);
  }
  return highest;
}
