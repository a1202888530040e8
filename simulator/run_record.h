// "run.json", written beside the world files: what shaped the run (seed, counts, noise, the
// window layer's -frames and -keys, the start) and the program's version, and nothing that varies
// between identical runs (no clock time, no paths but the objects file's), so identical runs give identical folders.
//
//   {
//     "program": "zorvik",
//     "version": "1.1.0",
//     "seed": 7,                 (null without -seed)
//     "trees": 100,
//     "rocks": 150,
//     "range_noise": 0.05,
//     "dropout": 0,
//     "frames": 500,             (null without -frames)
//     "keys": "0:.,40:m",        (null without -keys)
//     "scanner": {...},          (only with -scanner: the pattern, every field filled in)
//     "path": [[x, y, z], ...],  (only with -path: its waypoints)
//     "survey": {"x0": -40, "y0": -40, "x1": 40, "y1": 40, "height": 12, "spacing": 10},
//                                (only with -survey, instead of "path")
//     "objects": "/abs/objects.json", (only with -objects: the objects file's absolute path)
//     "terrain": {"file": "/abs/dem.tif", "offset": [x, y, z], "crs_wkt": "..."},
//                                (only with -terrain: the raster's absolute path, the raster's
//                                coordinates of the simulator's origin, and its coordinate system
//                                as WKT2, left out when the raster has none)
//     "start": [0, 0, 4.5]       (with -start: [x, y, z, heading in degrees])
//   }
//
// One key a line in that order; numbers in the shortest form that reads back to the same double;
// strings JSON-escaped.
#pragma once

#include <cstdio>
#include <string>

struct RunOptions;
struct RasterTerrain;

// The record's text; `raster` is the run's raster terrain, null for the generated one.
std::string RunRecordText(const RunOptions& options, const double* start, const RasterTerrain* raster = nullptr);
// Writes the record to "run.json" in `folder` (empty: the working directory), whole or not at all
// (through a temporary file renamed over it). On failure prints a message naming the file and the
// reason on `messages` and returns false.
bool WriteRunRecord(const RunOptions& options, const double* start, const std::string& folder = {},
                    FILE* messages = stderr, const RasterTerrain* raster = nullptr);
