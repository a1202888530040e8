// Numbers of the batch tool's own: the default row, the files it writes, the plan's limits and
// the contact sheet's layout. What zorvik takes is the world's and the window layer's, read from
// their headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "world/world_constants.h"

namespace batch {

// A row that leaves frames and keys empty flies scripts/run.sh's scripted flight, so the first
// row of a new plan shows what a first run of zorvik shows.
inline constexpr long long kDefaultFrames = 120;
inline constexpr std::string_view kDefaultKeys = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:.";

// A row's keys are written into its folder under this name and zorvik reads them from there:
// a command line holds no more than 128 KiB in one argument, and a long survey's keys can be more.
inline constexpr std::string_view kRowKeysFile = "keys.txt";

// A keys file that rows of the plan name is copied once into OUTDIR as keys-N.txt (N counting
// the files from 1 in the order the plan first names them); the plan there names the copy. A
// name with a dot: no row's folder can have it.
inline constexpr std::string_view kCopiedKeysPrefix = "keys-";
inline constexpr std::string_view kCopiedKeysSuffix = ".txt";

// A row's path goes into its folder under this name, and zorvik flies it with -path.
inline constexpr std::string_view kRowPathFile = "waypoints.txt";

// zorvik seeds the C library's rand, which takes an unsigned 32-bit value.
inline constexpr unsigned long long kMaxSeed = std::numeric_limits<std::uint32_t>::max();

// A plan is read whole. 128 MB holds a row whose inline keys reach zorvik's 64 MB limit beside
// hundreds of thousands of ordinary rows, and keeps a wrong file (a disk image) from filling
// the memory; keys that many rows share belong in one keys file, which is held once.
inline constexpr std::size_t kMaxPlanBytes = std::size_t{128} << 20;

// A row's terrain raster and objects file are only looked at, not read: the bounds refuse a wrong
// file (a disk image) before a row flies, and leave room for everything zorvik takes. Its largest
// raster, 4096 x 4096 cells, is 128 MB of 8-byte heights uncompressed and about 320 MB as an ASCII
// grid of 20 characters a cell; an objects file is a short list of placements (its meshes are
// files of their own, which zorvik reads).
inline constexpr std::size_t kMaxTerrainFileBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxObjectsFileBytes = std::size_t{64} << 20;

// A row with a terrain places its trees and rocks on the raster's vertices, of which zorvik takes
// at most 4096 x 4096; it checks a row's counts against its raster.
inline constexpr unsigned long long kMaxSceneVertexCount = 4096ULL * 4096ULL;

// The kinds of object a generated world is made of. The summary lists these for every plan and
// the table's other kinds (those only a mesh of the objects file can be) for a plan whose rows
// name an objects file, so a plan without objects is summed up in the same columns whatever
// kinds the table holds.
inline constexpr unsigned kGeneratedWorldBits = kTerrainBits | kTrunkBits | kCanopyBits | kRockBits;

// Room for a descriptive name, well inside every file system's limit on a folder name.
inline constexpr std::size_t kMaxNameLength = 64;

// Each flight's picture is scaled into a square tile of this many pixels, with a strip below it
// for the row's name (stb_easy_font's letters are 7 pixels high; drawn twice their size).
inline constexpr int kTileSize = 256;
inline constexpr int kLabelHeight = 24;
inline constexpr int kTileGap = 4;

}  // namespace batch
