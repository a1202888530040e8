// Numbers the batch tool checks plans against and lays out its contact sheet with.
#pragma once

#include <cstddef>
#include <string_view>

namespace batch {

// A row that leaves frames and keys empty flies scripts/run.sh's scripted flight, so the first
// row of a new plan shows what a first run of zorvik shows.
inline constexpr long long kDefaultFrames = 120;
inline constexpr std::string_view kDefaultKeys = "0:/,3:v,5:/,15:,,20:/,40:m,45:/,70:c,74:.,90:m,96:.";

// zorvik types at most this many scripted keys in one frame, and reads key files up to this size.
inline constexpr int kKeysPerFrame = 15;
inline constexpr unsigned long long kMaxKeysFileBytes = 64ULL << 20;

// A row's keys are written into its folder under this name and zorvik reads them from there:
// a command line holds no more than 128 KiB in one argument, and a long survey's keys can be more.
inline constexpr std::string_view kRowKeysFile = "keys.txt";

// A row's path goes into its folder under this name, and zorvik flies it with -path.
inline constexpr std::string_view kRowPathFile = "waypoints.txt";

// zorvik seeds the C library's rand, which takes an unsigned 32-bit value.
inline constexpr unsigned long long kMaxSeed = 4294967295ULL;

// Every tree and every rock stands on a vertex of its own of the 33 x 33 terrain grid.
inline constexpr long long kTerrainVertices = 33 * 33;
// zorvik's own counts, which a row that sets only one of the two gets for the other.
inline constexpr long long kDefaultTrees = 100;
inline constexpr long long kDefaultRocks = 150;

// Room for a descriptive name, well inside every file system's limit on a folder name.
inline constexpr std::size_t kMaxNameLength = 64;

// Each flight's picture is scaled into a square tile of this many pixels, with a strip below it
// for the row's name (stb_easy_font's letters are 7 pixels high; drawn twice their size).
inline constexpr int kTileSize = 256;
inline constexpr int kLabelHeight = 24;
inline constexpr int kTileGap = 4;

}  // namespace batch
