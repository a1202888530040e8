// points.las: LAS 1.4, point data record format 6, with the object identifier in an extra-bytes
// field. The format is small and fixed, and no packaged library writes it, so the writer is ours:
// a public header, two variable-length records (the coordinate system as WKT and the extra-bytes
// description), then one 34-byte record per point.
#pragma once

#include <array>
#include <string>

#include "export/fan_angles.h"
#include "export/output_file.h"
#include "export/points.h"
#include "export/progress.h"
#include "export/run.h"
#include "world/object_kinds.h"

// The LAS class of a logged category, from its kind's row (kNothingHit's, 66, for a miss).
uint8_t LasClass(uint8_t category, ObjectKinds kinds = kObjectKinds);

// The scan angle field of a ray of `elevation` (radians above the horizontal, as logged) whose
// direction has the sideways part `left` (towards the helicopter's left): the angle from straight
// down in 0.006-degree steps, negative left of the direction of flight and positive right of it, as
// the LAS 1.4 text has it (counter-clockwise seen from behind is positive); rays in the vertical
// plane of the heading count as right. Clamped to the format's 30000, straight up.
int16_t LasScanAngle(double elevation, double left);

// The stored coordinates' scale and offset along x, y and z.
struct LasFrame {
  std::array<double, 3> scale{}, offset{};
};
// The frame for points within [min, max]: a scale of 0.001 (kLasScale) wherever every point fits
// the 32-bit stored numbers at it, else the finest power of ten that fits them up to
// kCoarsestLasScale, with a sentence for *warning saying so; ExportError beyond that. Never a
// frame in which a stored number wraps.
LasFrame ChooseLasFrame(const std::array<double, 3>& min, const std::array<double, 3>& max, std::string* warning);
// `points` is the number of points the selection gives.
void WriteLas(OutputFile* file, const Run& run, const FanAngles& fan, const Selection& selection, uint64_t points,
              Progress* progress, std::string* warning);
