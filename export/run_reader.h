// Reads a run folder: run.json (when there), terrain.txt, trees.txt, rocks.txt, data/movements.txt
// and data/lasercasts.txt, checking every line as it goes. Faults are ExportErrors that name the
// file, the line and the field. A run cut short (its logs ending inside a step, or one log ending
// before the other) is read up to its last whole step, with a warning in Run::warnings.
#pragma once

#include <filesystem>

#include "export/fan_angles.h"
#include "export/progress.h"
#include "export/run.h"

Run ReadRun(const std::filesystem::path& run_dir, const FanAngles& fan, Progress* progress);
