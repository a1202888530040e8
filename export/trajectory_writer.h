// trajectory.txt in the TUM format that trajectory-evaluation tools read: one line per logged
// pose, "timestamp tx ty tz qx qy qz qw", the heading as a rotation about +z. The timestamp is the
// step counter `time` (there is no clock), the same number as the points' GPS time in points.las.
#pragma once

#include "export/output_file.h"
#include "export/points.h"
#include "export/run.h"

void WriteTrajectory(OutputFile* file, const Run& run, const Selection& selection);
