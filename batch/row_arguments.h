// The command line that flies one row of a plan.
#pragma once

#include <string>
#include <vector>

#include "batch/plan.h"

namespace batch {

// zorvik's options for the row, without the program's name: always headless with a frame count
// and the keys file kRowKeysFile in the folder it flies in; seed, counts, noise and dropout only
// where the row sets them.
std::vector<std::string> ZorvikArguments(const PlanRow& row);

// What the row's keys file holds: the row's entries (read again, and checked again, from its
// keys file when it names one), or the default flight's. False, with the reason in `error`,
// when the keys file no longer reads or checks.
bool RowKeys(std::string* keys, std::string* error, const Plan& plan, const PlanRow& row);

}  // namespace batch
