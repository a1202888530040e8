/*
 * Reads the first band of a raster file with GDAL into a RasterFile. It runs the size checks,
 * takes the geotransform (defaulted when absent, refused when rotated or sheared), the no-data
 * value and the coordinate system as single-line WKT2, then reads the cells line by line as
 * doubles. Drivers are registered once per process. OpenRaster silences GDAL's messages for the
 * length of a read, so failures reach the caller only through *error, using GDAL's last message.
 */
#include "world/raster_file.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <mutex>

namespace {

// GDAL's last message, or a fallback when it left none.
std::string GdalReason(const char* fallback) {
  // An empty message means GDAL recorded none since the last reset, so the caller's fallback
  // reason is used.
  const char* message = CPLGetLastErrorMsg();
  return message != nullptr && message[0] != '\0' ? std::string(message) : std::string(fallback);
}

void RegisterDrivers() {
  static std::once_flag once;
  // call_once registers the drivers exactly once, even when several threads read rasters at the
  // same time.
  std::call_once(once, [] { GDALAllRegister(); });
}

// Closes the dataset and restores GDAL's error handler whichever way the read ends.
struct OpenRaster {
  GDALDatasetH dataset = nullptr;
  // The handler is pushed on construction and popped in the destructor, after closing the dataset,
  // so every early return restores the previous handler.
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
  // WKT2 of 2019 on one line, so the stored text holds no line breaks.
  const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  std::string text;
  if (OSRExportToWktEx(srs, &wkt, options) == OGRERR_NONE && wkt != nullptr) text = wkt;
  // wkt starts null and is freed whether or not the export succeeded.
  CPLFree(wkt);
  return text;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool ZorvikReadRasterFile(const char* path, RasterFile* raster,
                                                                             std::string* error) {
  const std::string file = path;
  RegisterDrivers();
  OpenRaster open;
  CPLErrorReset();
  open.dataset = GDALOpen(path, GA_ReadOnly);
  if (open.dataset == nullptr) {
    *error = "-terrain " + file + ": cannot read the raster: " + GdalReason("not a raster GDAL reads");
    return false;
  }
  const int width = GDALGetRasterXSize(open.dataset), height = GDALGetRasterYSize(open.dataset);
  if (GDALGetRasterCount(open.dataset) < 1) {
    *error = "-terrain " + file + ": the raster has no band of heights";
    return false;
  }
  // Size is refused before anything is allocated; a 5000 x 100 raster fails on its width alone.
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
  double* gt = raster->geotransform;
  // The fallback maps pixel p, line l to (p, -l): unit cells, with lines running south.
  if (GDALGetGeoTransform(open.dataset, gt) != CE_None) {
    gt[0] = 0, gt[1] = 1, gt[2] = 0, gt[3] = 0, gt[4] = 0, gt[5] = -1;
  }
  // A zero cell width or height would collapse every cell onto one line, so it is refused with the
  // rotation terms.
  if (gt[2] != 0 || gt[4] != 0 || gt[1] == 0 || gt[5] == 0) {
    *error = "-terrain " + file +
             ": the raster is rotated or sheared (its geotransform has terms " + std::to_string(gt[2]) + " and " +
             std::to_string(gt[4]) + "); only north-up rasters are read";
    return false;
  }

  GDALRasterBandH band = GDALGetRasterBand(open.dataset, 1);
  int has_no_data = 0;
  raster->no_data = GDALGetRasterNoDataValue(band, &has_no_data);
  raster->has_no_data = has_no_data != 0;
  raster->width = width;
  raster->height = height;
  raster->crs_wkt = CoordinateSystemWkt(open.dataset);
  // The cell count is computed in size_t rather than int.
  raster->values.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int pixel_line = 0; pixel_line < height; ++pixel_line) {
    double* line = raster->values.data() + static_cast<std::size_t>(pixel_line) * static_cast<std::size_t>(width);
    // Each call reads one line of width cells straight into its place in values, converted to
    // double by GDAL; the line number in the message counts from 1.
    if (GDALRasterIO(band, GF_Read, 0, pixel_line, width, 1, line, width, 1, GDT_Float64, 0, 0) != CE_None) {
      *error = "-terrain " + file + ": cannot read line " + std::to_string(pixel_line + 1) + " of the raster: " +
               GdalReason("read failed");
      return false;
    }
  }
  return true;
}
