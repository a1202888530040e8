// points.las: LAS 1.4, point data record format 6, with the object identifier in an extra-bytes
// field. The format is small and fixed, and no packaged library writes it, so the writer is ours:
// a public header, two variable-length records (the coordinate system as WKT and the extra-bytes
// description), then one 34-byte record per point.
#pragma once

#include "export/fan_angles.h"
#include "export/output_file.h"
#include "export/points.h"
#include "export/progress.h"
#include "export/run.h"

// The LAS class of a logged category: 2 ground, 5 high vegetation, 64 trunk, 65 rock, 66 a miss.
uint8_t LasClass(uint8_t category);

void WriteLas(OutputFile* file, const Run& run, const FanAngles& fan, const Selection& selection,
              Progress* progress);
