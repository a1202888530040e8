// A raster file's first band as GDAL reads it: the plain numbers, nothing of the world yet. The
// reader lives in a module of its own (libzorvik_raster_file.so) that the program loads only when
// it is given a raster: linking GDAL brings in well over a hundred libraries, whose loading (and a
// linear algebra library's worker thread, started at load) would otherwise cost every flight,
// with or without a raster, about a tenth of a second and a processor's share.
#pragma once

#include <string>
#include <vector>

// Rasters larger than this along either side are refused: 4096^2 cells make 33M triangles, about
// what the collision index and ODE's mesh tree hold in a few GB.
constexpr int kMaxRasterSide = 4096;

struct RasterFile {
  int width = 0;   // cells along a line (pixels)
  int height = 0;  // lines
  // GDAL's affine geotransform: x = gt[0] + pixel * gt[1] + line * gt[2], y = gt[3] + pixel * gt[4]
  // + line * gt[5], at a cell's corner. Always north-up here: gt[2] and gt[4] are 0.
  double geotransform[6] = {0, 1, 0, 0, 0, -1};
  bool has_no_data = false;
  double no_data = 0;
  std::string crs_wkt;         // WKT2 (2019), empty when the raster has no coordinate system
  std::vector<double> values;  // line by line from the first (the raster's top), width per line
};

// The module's one entry point. Reads `file` into *raster; a file GDAL cannot open or read, one
// without a band, a rotated or sheared raster, one larger than kMaxRasterSide or smaller than
// 2 x 2 cells is refused: false, with a message naming the file and the reason in *error.
extern "C" bool ZorvikReadRasterFile(const char* file, RasterFile* raster, std::string* error);
using ReadRasterFileFunction = decltype(&ZorvikReadRasterFile);

// The module's file name, and the name of its entry point.
inline constexpr const char* kRasterFileModule = "libzorvik_raster_file.so";
inline constexpr const char* kRasterFileEntryPoint = "ZorvikReadRasterFile";
