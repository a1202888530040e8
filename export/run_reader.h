// Reads a run folder: run.json (when there), terrain.txt, trees.txt, rocks.txt, data/movements.txt
// and data/lasercasts.txt, checking every line as it goes and the logs against each other before
// anything is sized from them. Faults are ExportErrors or TextFileErrors that name the file, the
// line and the field. zorvik writes each step whole, its movement line first, so only a run killed
// outright ends inside a step, and only inside its last: such a run is read up to its last whole
// step, with a warning in Run::warnings; logs that disagree in any other way are refused.
#pragma once

#include <filesystem>

#include "export/fan_angles.h"
#include "export/progress.h"
#include "export/run.h"

Run ReadRun(const std::filesystem::path& run_dir, const FanAngles& fan, Progress* progress);
