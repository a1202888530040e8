// Terrain from the user's own elevation raster, in any format GDAL reads. Every cell centre is a
// vertex; the world's frame has its origin at the raster's centre (x east, y north, z the
// raster's heights as they are), so the simulator's numbers stay small. The grid's rows run west
// to east and its columns south to north, so the generated terrain's split rule and winding hold
// unchanged (see terrain_grid.h). Cells holding the raster's no-data value (or not a number) are
// missing vertices: no triangle touches them, and a ray passes through.
#pragma once

#include <ode/ode.h>

#include <string>

#include "world/raster_file.h"
#include "world/terrain_grid.h"

struct World;

// A raster as read: its grid in the world's frame and where that frame lies in the raster's own.
struct RasterTerrain {
  std::string file;      // the path as given
  TerrainGrid grid;      // vertices only; the triangles are made when the world is built
  double offset[3] = {};  // the raster's coordinates of the world's origin: its centre, height 0
  std::string crs_wkt;   // the raster's coordinate system as WKT2 (2019), empty when it has none
  double highest = 0;    // the highest height of any present vertex
};

// Reads `file` into *raster, through the raster reader module (loaded on the first call). A module
// that cannot be loaded, a file GDAL cannot open or read, a rotated or sheared raster, one
// larger than kMaxRasterSide along a side, one smaller than 2 x 2 cells or one without a single
// triangle of heights is refused: false, with a message naming the file and the reason in *error.
bool ReadRasterTerrain(const std::string& file, RasterTerrain* raster, std::string* error);

// The terrain of a raster's grid and its mesh in `space`, as BuildTerrain makes the generated
// one. The world must be fresh; it takes the grid (move a raster's in: a large one is hundreds of
// megabytes).
void BuildRasterTerrain(World* world, dSpaceID space, TerrainGrid grid);

// The highest present height within `radius` (horizontally) of (x, y), or -infinity when none is.
double HighestHeightNear(const TerrainGrid& grid, double x, double y, double radius);
