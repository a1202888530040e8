// Binary little-endian PLY: points.ply (one vertex per point with its ray, range, category,
// identifier and intensity) and world.ply (the ground-truth mesh with a category and identifier per face).
#pragma once

#include <string>

#include "export/fan_angles.h"
#include "export/output_file.h"
#include "export/points.h"
#include "export/progress.h"
#include "export/run.h"
#include "export/world_mesh.h"
#include "world/object_kinds.h"

// The categories as the files' comments list them: "4 terrain, 8 trunk, 16 canopy, 32 rock" (and
// ", 64 building" for a run with a building).
std::string CategoryNames(ObjectKinds kinds = kGeneratedObjectKinds);

// `count` is the number of points the selection gives.
void WritePointsPly(OutputFile* file, const Run& run, const FanAngles& fan, const Selection& selection,
                    uint64_t count, Progress* progress);
void WriteWorldPly(OutputFile* file, const WorldMesh& mesh, const Run& run);
