// run.json, which zorvik writes beside the world files: how the run's world was made.
#pragma once

#include <filesystem>

#include "export/run.h"

// Reads run_dir/run.json when it exists: `seed` (null or 0 .. 2^32 - 1), `trees` and `rocks`
// (whole numbers from 0), `scanner` (a scan pattern, refused as zorvik refuses -scanner's
// files), `objects` (the objects file's absolute path) and `terrain` (the raster a run flew
// over: its file, offset and coordinate system); other members are not the exporter's business. Without the file, or without one of
// those members, the run is taken to be one of zorvik's default world and fan.
RunInfo ReadRunInfo(const std::filesystem::path& run_dir);
