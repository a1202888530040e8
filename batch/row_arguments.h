// The command line that flies one row of a plan.
#pragma once

#include <string>
#include <vector>

#include "batch/plan.h"

namespace batch {

// zorvik's options for the row, without the program's name: always headless; with a frame count
// and the keys file kRowKeysFile in the folder it flies in, or for a path the file kRowPathFile
// there (frames only where the row sets them), or the survey; seed, counts, noise and dropout
// only where the row sets them.
std::vector<std::string> ZorvikArguments(const PlanRow& row);

// What the row's keys file holds: the row's entries, or the default flight's; nothing for a row
// with a path or a survey.
std::string RowKeys(const PlanRow& row);

}  // namespace batch
