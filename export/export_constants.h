// Numbers the exporter relies on: what a run holds, and what the exporter writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/scanner_constants.h"
#include "world/world_constants.h"

// --- What a run holds ---------------------------------------------------------------------------
// The world's own numbers (grid, counts, categories, pi) come from the world layer, and a run's
// rays per step, their order and length from its scan pattern (run.json's scanner); these follow
// from them.

// What a ray that hit nothing logs as its category and identifier.
constexpr int kMissCategory = 0;
// The terrain is the first geom a world registers.
constexpr int32_t kTerrainId = 1;

// The longest line each log can hold, its line feed included, with room to spare: zorvik's own
// lines are far shorter (a scan line about 40 bytes, a movement line about 100), and a log whose
// line runs on is refused at that line instead of being searched to its end.
constexpr std::size_t kLongestMovementLine = 512;
constexpr std::size_t kLongestScanLine = 256;
// The shortest scan line the reader takes ("0<tab>0<tab>0<tab>0<tab>0<tab>0" and its line feed):
// a scan log of n bytes holds at most n / (kRaysPerStep * this) steps, which bounds the movement
// log before anything is sized from it.
constexpr std::size_t kShortestScanLine = 12;
// Where zorvik can have flown: it starts over the terrain (within 50 of the origin along x and y,
// at most 104.5 up when lifted clear of what stands at its start) and no logged step moves it more
// than one unit along any axis (forward or back 1, climb or descend 0.5), so the pose of time t
// lies within kStartReach + (t + 1) * kStepReach of the origin along each axis.
// A run over a raster adds the farthest its vertices lie from the origin along an axis
// (run_reader.cpp), since its start and paths may lie anywhere over the raster; a start given by
// -start farther out than kStartReach takes its place.
constexpr double kStartReach = 150;
constexpr double kStepReach = 1.0;
// The largest |offset| run.json's "terrain" may give: projected coordinate systems' eastings and
// northings stay under 1e8 m; more is no raster's.
constexpr double kLargestOffset = 1e9;

// run.json is a few hundred bytes; a larger one is no run's description.
constexpr std::size_t kMaxRunJsonBytes = 1 << 20;

// --- What the exporter writes -------------------------------------------------------------------

// points.las's coordinate-system record holds the WKT and its terminating null in a record whose
// length is a 16-bit number.
constexpr std::size_t kLongestLasWkt = 65534;

// Each kind's LAS class, name, colour and reflectance are in its row of world/object_kinds.h.
// A thousandth of a world unit: finer than any use of a cloud needs, and coarse enough that every
// flight's coordinates fit the format's 32-bit stored numbers many times over.
constexpr double kLasScale = 0.001;
// Where a flight reaches farther than 0.001 holds (about 2100 km either side of the middle), the
// scale widens by powers of ten up to this: coarser would merge whole trees into one point.
constexpr double kCoarsestLasScale = 1.0;

// Files are written in blocks of this size: large enough that system calls cost nothing next to
// formatting, small enough to stay in cache.
constexpr std::size_t kWriteBlockBytes = 1 << 20;

// Capsules of world.ply: segments around the axis and rings per hemispherical cap. With 32 and 8
// every vertex lies on the true surface and no point of the mesh is farther than 1% of the
// capsule's radius from it (checked in the tests), about 15 mm for the largest rock.
constexpr int kCapsuleSegments = 32;
constexpr int kCapsuleCapRings = 8;
constexpr double kTessellationErrorPerRadius = 0.01;

// flight.png's compression: libdeflate's level 2 and the PNG row filter "up" (2) for every row. On
// run.sh's flight this takes a quarter of the time of stb's own deflate (level 8, each row's filter
// chosen by trial) and makes a quarter smaller a file; higher levels gain little size for much time.
constexpr int kPngDeflateLevel = 2;
constexpr int kPngRowFilter = 2;
