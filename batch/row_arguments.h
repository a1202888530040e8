// The command line that flies one row of a plan.
#pragma once

#include <string>
#include <vector>

#include "batch/plan.h"

namespace batch {

// zorvik's options for the row, without the program's name: always headless with a frame count
// and keys; seed, counts, noise and dropout only where the row sets them.
std::vector<std::string> ZorvikArguments(const PlanRow& row);

}  // namespace batch
